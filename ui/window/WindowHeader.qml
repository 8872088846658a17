import QtQuick
import Vornacle

// The window's header: the logo, the name and version with the tagline, and
// the page's title and explanation under them.
Item {
    id: header
    x: Theme.pageMargin; y: 24; width: Theme.contentWidth; height: 99

    // What shows the page's status: its announcements are heard while it is shown.
    readonly property alias statusArea: statusArea

    Row {
        width: Theme.contentWidth; height: 34
        spacing: 10

        Rectangle {
            id: logoTile
            width: 34; height: 34
            radius: 8
            color: Theme.ink
            AccessibleText {
                id: logoLetter
                x: (34 - width) / 2
                y: (34 - height) / 2
                text: "Vornacle".charAt(0)
                color: Theme.logoLetter
                font.pixelSize: 17
                font.weight: 700
            }
            Rectangle {
                objectName: "accentBar"
                x: 6; y: 27; width: 22; height: 2
                antialiasing: true  // as the card's grid lines
                color: AppWindow.statusColor
            }
        }

        // Two lines share the block's height (less 1 between them) in
        // proportion to their natural heights.
        Item {
            id: titleBlock
            readonly property real firstLine: Math.max(appName.implicitHeight, versionText.implicitHeight)
            readonly property real share: (height - 1) / (firstLine + tagline.implicitHeight)
            width: Math.max(versionText.x + versionText.implicitWidth, tagline.implicitWidth)
            height: 34
            AccessibleText {
                id: appName
                height: Math.round(titleBlock.firstLine * titleBlock.share)
                text: "Vornacle"
                color: Theme.ink
                font.pixelSize: 16
                font.weight: 700
            }
            AccessibleText {
                id: versionText
                objectName: "versionText"
                x: Math.ceil(appName.implicitWidth) + 7
                height: appName.height
                text: "v" + AppWindow.appVersion
                color: Theme.textSecondary
                font.pixelSize: 11
                verticalAlignment: Text.AlignVCenter
            }
            AccessibleText {
                id: tagline
                objectName: "tagline"
                y: Math.round(titleBlock.firstLine * titleBlock.share + 1)
                height: titleBlock.height - y
                text: Lang.pick("一按，找到快捷键冲突", "One key to find the conflict", "1 キーで競合を検出")
                color: Theme.textSecondary
                font.pixelSize: 11
            }
        }
    }

    Item {
        id: statusArea
        visible: !AppWindow.guideOpen
        FittedText {
            objectName: "statusTitle"
            x: 0; y: 90; width: Theme.contentWidth; height: 30
            text: AppWindow.statusTitle
            color: Theme.ink
            font.pixelSize: 25
            font.weight: 700
        }
    }
    Item {
        visible: !AppWindow.guideOpen
        FittedText {
            objectName: "statusDetail"
            // A second line, where needed, takes the free band down to the card.
            x: 0; y: 123; width: Theme.contentWidth; height: wraps ? Theme.cardY - 24 - 123 : 16
            text: AppWindow.statusDetail
            color: Theme.textDetail
            font.pixelSize: 13
            lines: 2
        }
    }
}
