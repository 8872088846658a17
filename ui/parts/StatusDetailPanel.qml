import QtQuick
import Vornacle

// The findings of a listener check under the combination as title; the body
// scrolls vertically when it is taller than the panel. Places itself.
Rectangle {
    id: panel

    readonly property alias title: title
    readonly property alias body: body
    readonly property alias scrollView: scroll

    x: Theme.pageMargin
    y: Theme.cardY
    width: Theme.contentWidth
    height: 160
    color: Theme.cardFill
    border.width: 1
    border.color: Theme.cardBorder
    radius: Theme.cardRadius

    AccessibleText {
        id: title
        x: 12
        y: 10
        width: 380
        height: 20
        text: AppWindow.combinationLabel
        font.pixelSize: 13
        font.weight: 650
        color: Theme.ink
        wrapMode: Text.NoWrap
    }

    ScrollArea {
        id: scroll
        x: 12
        y: 36
        width: 380
        height: 114
        contentWidth: 380
        contentHeight: Math.max(114, body.implicitHeight)

        AccessibleText {
            id: body
            width: 380
            text: AppWindow.resultDetails
            font.pixelSize: 12
            color: Theme.ink
            wrapMode: Text.WordWrap
        }
    }
}
