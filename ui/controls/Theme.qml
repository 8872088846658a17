pragma Singleton
import QtQuick

// The window's one palette and fixed geometry. Colours are opaque sRGB unless
// they carry an alpha. The status colours, which the logic writes too, are
// StatusColors' (ui/contract/StatusColors.h); the primary button's fill and the chosen
// guide tab's border are its success colour. This file does not import the
// module it belongs to: Lang does, and two singletons of one module that both
// import it make Qt report a cycle at every start.
QtObject {
    // Surfaces, from the page up.
    readonly property color page: "#DCE2E5"
    // Cards and panels.
    readonly property color cardFill: "#EDF1F2"
    // Fields and controls that sit on a card: tags, boxes, menus.
    readonly property color field: "#F8FAFB"
    readonly property color menuHighlight: "#E3E9EC"
    // Borders of cards, panels and menus; of buttons and tags.
    readonly property color cardBorder: "#B8C2C7"
    readonly property color buttonBorder: "#AAB6BC"
    // The card's grid lines, darker while a capture waits for its key.
    readonly property color gridRow: "#E4E9EA"
    readonly property color gridRowWaiting: "#CDD5D8"
    readonly property color gridColumn: "#E8ECED"
    readonly property color gridColumnWaiting: "#D7DDDF"
    // Rules between the sections of the Professional page.
    readonly property color ruleLine: "#CCD5D9"

    // Text and marks, from strongest to faintest.
    readonly property color ink: "#11171C"
    readonly property color buttonLabel: "#344249"
    readonly property color textSecondary: "#536168"
    readonly property color textDetail: "#45545B"
    readonly property color quietText: "#59676D"
    readonly property color textHint: "#5E6C72"
    // Text on ink or on a status colour.
    readonly property color inkInverse: "#FFFFFF"
    readonly property color logoLetter: "#F3F6F7"

    // The shared button form.
    readonly property color buttonPressed: "#D7DDDF"
    readonly property color buttonHovered: field
    // Clear, but of the hovered tone, so the hover fades in without a grey cast.
    readonly property color buttonIdle: "#00F8FAFB"
    readonly property real disabledOpacity: 0.42
    readonly property int stateAnimationMs: 110
    // Its ease-out, as control point pairs ending at (1, 1).
    readonly property var stateEasingCurve: [0, 0, 0.58, 1, 1, 1]

    // Fixed geometry of the page.
    readonly property int windowWidth: 460
    readonly property int pageMargin: 28
    readonly property int contentWidth: 404
    readonly property int cardY: 178
    readonly property int cardRadius: 14
    // Full-page panels keep a narrower margin.
    readonly property int panelMargin: 24
    readonly property int panelContentWidth: 412
    readonly property int buttonRadius: 8
    readonly property int controlHeight: 30
    readonly property int actionHeight: 44
    // The smallest text the window draws: the card's badge and note. A line
    // the user must read whole shrinks no further than this.
    readonly property int textFloor: 10
    readonly property int languageButtonWidth: 112

    // The step editor's rows.
    readonly property color stepBadge: "#E2E8EB"
    readonly property color stepBadgeSent: "#D8ECEB"
    readonly property color stepSeparator: "#D8E0E4"
    readonly property color iconStroke: textSecondary

    // Scroll bars' handles (ui/controls/ScrollRail.qml).
    readonly property color scrollHandle: "#B8B8B8"
    readonly property color scrollHandlePressed: "#9F9F9F"
    // The fields of the window's own controls (check boxes, drop-downs, the
    // number field): their fill, text, inner shadow and focused border.
    readonly property color controlFill: "#FFFFFF"
    readonly property color controlBorderFocused: "#26709E"
    readonly property color controlInnerShadow: "#12000000"
    readonly property color controlText: "#000000"
    readonly property color controlTextDisabled: "#BEBEBE"
    // Check boxes alone (ui/controls/TickBox.qml).
    readonly property color tickBoxFillPressed: "#D8D8D8"
    readonly property color tickBoxFillDisabled: "#EFEFEF"
    readonly property color tickBoxBorder: "#BCBCBC"
    // The tick's colour, its alpha included.
    readonly property color tickMark: "#D2000000"
    readonly property color tickMarkDisabled: "#D29E9E9E"
    // A raised control (a drop-down, the number field's arrows): a fill from
    // its start to its end, darker when hovered, tinted under the keyboard
    // focus, flat while held or open.
    readonly property color raisedStart: "#FFFFFF"
    readonly property color raisedEnd: "#ECECEC"
    readonly property color raisedHoveredEnd: "#F6F6F6"
    readonly property color raisedFocusedEnd: "#D9E2E7"
    readonly property color raisedFocusedHoveredEnd: "#E1EBF1"
    readonly property color raisedDown: "#D3D3D3"
    readonly property color raisedDownHovered: "#DBDBDB"
    readonly property color raisedFocusedDown: "#C1C9CE"
    readonly property color raisedFocusedDownHovered: "#C9D1D7"
    readonly property color controlOutline: "#ABABAB"
    readonly property color controlOutlineDisabled: "#C4C4C4"
    readonly property color controlInnerLine: "#1EFFFFFF"
    readonly property color controlFocusFrame: "#2826709E"
    readonly property color controlHighlight: "#308CC6"
    readonly property color dropDownListFill: "#EFEFEF"
    readonly property color dropDownListShadow: "#767676"

    // The usage guide.
    readonly property color guideText: textDetail
}
