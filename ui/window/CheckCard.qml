import QtQuick
import Vornacle

// The normal check's card: the modifier tags, the combination the check
// judges, and its verdict's badge and note.
Item {
    id: checkCard
    objectName: "checkCard"

    // A capture waits for its key or a receiver probe runs: the tags wait and the trace runs.
    readonly property bool captureBusy: AppWindow.checkState === CheckState.waitingKey
                                        || AppWindow.checkState === CheckState.locating
    readonly property bool anyTagSelected: AppWindow.controlSelected || AppWindow.optionSelected
                                           || AppWindow.shiftSelected || AppWindow.commandSelected
    readonly property string badgeText: {
        const macos = AppWindow.isMacos
        switch (AppWindow.checkState) {
        case CheckState.available: return macos ? "CHECKED" : "NO CONFLICT"
        case CheckState.ownerFound: return "OWNER"
        case CheckState.occupied: return "BLOCKED"
        case CheckState.reserved: return macos ? "SYSTEM SETTING" : "RESERVED"
        case CheckState.locating: return "LOCATING"
        case CheckState.waitingKey: return "LOCAL INPUT"
        case CheckState.error: return "ERROR"
        default: return "STANDBY"
        }
    }

    // One tag of the modifier row, named by what pressing it does: a press
    // toggles its modifier's flag, then a changed combination is a new check.
    component RowTag: ModifierTag {
        id: rowTag
        // The AppWindow flag of its modifier, such as "controlSelected".
        required property string flag
        selected: AppWindow[rowTag.flag]
        accessibleLabel: (selected ? Lang.pick("移除 ", "Remove ", "削除 ") : Lang.pick("添加 ", "Add ", "追加 ")) + text
        onActivated: click()
        onClicked: {
            AppWindow[rowTag.flag] = !selected
            AppWindow.resetCheck()
        }
    }

    CardShadow { x: card.x; y: card.y; width: card.width; height: card.height }

    Rectangle {
        id: card
        x: Theme.pageMargin; y: Theme.cardY; width: Theme.contentWidth; height: 142
        color: Theme.cardFill
        border.width: 1
        border.color: Theme.cardBorder
        radius: Theme.cardRadius

        // The card's inside, in two square pieces clear of its rounded border
        // and in its fill: the software scene graph takes an opaque square as
        // hiding what lies under it, so a frame that repaints part of the card
        // (the verdict's, a tag's fade) paints neither the shadow nor the
        // rounded fill there again. Same pixels as the card alone.
        component CardInside: Rectangle {
            color: Theme.cardFill
        }
        CardInside { x: 1; y: Theme.cardRadius; width: card.width - 2; height: card.height - 2 * Theme.cardRadius }
        CardInside { x: Theme.cardRadius; y: 1; width: card.width - 2 * Theme.cardRadius; height: card.height - 2 }

        // The card's grid: fixed lines, one picture (ui/drawing/LineGrid.h).
        LineGrid {
            x: 18; y: 16; width: 368; height: 110
            rows: [13, 41, 69, 97]
            columns: [61, 133, 205, 277, 349]
            rowColor: AppWindow.checkState === CheckState.waitingKey ? Theme.gridRowWaiting : Theme.gridRow
            columnColor: AppWindow.checkState === CheckState.waitingKey ? Theme.gridColumnWaiting : Theme.gridColumn
        }

        Row {
            x: 18; y: 17; width: 368; height: 30
            spacing: 7
            // Waits with the check while a capture or a probe runs.
            enabled: !checkCard.captureBusy
            RowTag {
                objectName: "controlTag"
                text: AppWindow.isMacos ? "⌃ Ctrl" : "Ctrl"
                flag: "controlSelected"
            }
            RowTag {
                objectName: "optionTag"
                text: AppWindow.isMacos ? "⌥ Opt" : "Alt"
                flag: "optionSelected"
            }
            RowTag {
                objectName: "shiftTag"
                text: AppWindow.isMacos ? "⇧ Shift" : "Shift"
                flag: "shiftSelected"
            }
            RowTag {
                objectName: "commandTag"
                text: AppWindow.isMacos ? "⌘ Cmd" : "Win"
                flag: "commandSelected"
            }
        }

        Item {
            visible: !checkCard.captureBusy
            AccessibleText {
                objectName: "modifierHint"
                x: 18; y: 58; width: 190; height: 38
                text: checkCard.anyTagSelected
                      ? Lang.pick("已选 tag 可再次单击移除", "Click a selected tag to remove it", "選択済みのタグをクリックして削除")
                      : Lang.pick("单击添加需要的修饰键", "Add the modifiers you need", "必要な修飾キーを追加")
                color: Theme.textHint
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }
        }

        SignalTrace {
            objectName: "signalTrace"
            x: 24; y: 55
            color: AppWindow.statusColor
            opacity: checkCard.captureBusy ? 1 : 0
            Behavior on opacity { ButtonStateAnimation { duration: 160 } }
        }

        Rectangle {
            objectName: "combinationBox"
            x: 218; y: 58; width: 162; height: 44
            color: Theme.field
            border.width: 1
            border.color: AppWindow.statusColor
            radius: 10
            AccessibleText {
                objectName: "combinationText"
                x: 6; y: 4; width: 150; height: 36
                text: AppWindow.combinationLabel
                color: Theme.ink
                font.pixelSize: 13
                font.weight: 650
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
        }

        // The badge at the left end, the note ending at the right end.
        Item {
            x: 18; y: 118; width: 368; height: 16
            AccessibleText {
                id: badge
                objectName: "badge"
                height: 16
                text: checkCard.badgeText
                color: AppWindow.statusColor
                font.pixelSize: 10
                font.weight: 700
            }
            AccessibleText {
                objectName: "statusNote"
                width: Math.min(implicitWidth, 368 - badge.width)
                x: 368 - width
                height: 16
                text: AppWindow.statusNote
                color: Theme.textHint
                font.pixelSize: 10
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
            }
        }
    }
}
