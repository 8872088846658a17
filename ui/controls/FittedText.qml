import QtQuick

// A line the user must read whole, such as what to do next: set its width and
// its largest size as font.pixelSize. Where the text does not fit the line,
// the font shrinks until it does, down to minimumPixelSize. With `lines`
// above 1, a text too long even then `wraps` onto up to that many lines
// (give it the height they may take then), at the largest size that fits
// them, again not below the floor; only a text too long for all that is
// elided. The accessible name always carries the whole text.
AccessibleText {
    id: line

    // The lines a text may take when one line at the floor is too short for it.
    property int lines: 1

    readonly property bool wraps: lines > 1 && oneLineAtFloor.implicitWidth > width

    fontSizeMode: wraps ? Text.Fit : Text.HorizontalFit
    minimumPixelSize: Theme.textFloor
    wrapMode: wraps ? Text.Wrap : Text.NoWrap
    maximumLineCount: lines
    elide: Text.ElideRight

    // What fits on one line at the full size fits at the floor too: then the
    // floor is not measured, which for a text never shown before would load
    // each of its glyphs once more, at that size. The line's own implicit
    // width is that width, whether it wraps or shrinks, so the text is not
    // shaped a second time to learn it.

    // The text's width on one line at the floor, in the same faces.
    Text {
        id: oneLineAtFloor
        visible: false
        text: line.lines > 1 && line.implicitWidth > line.width ? line.text : ""
        font.pixelSize: line.minimumPixelSize
        font.weight: line.font.weight
        Accessible.ignored: true
    }
}
