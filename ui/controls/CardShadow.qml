import QtQuick

// The soft shadow of a card (corner radius 14): give it the card's geometry
// and place it before the card; it draws outside those bounds. The blur is
// rendered once at build time into a 9-patch image, so drawing it costs no
// run-time effect; it is exact for cards of at least 64 × 64. The uniform
// middle band repeats: stretched, the software renderer would scale it.
Item {
    // The blur reaches this far beyond the card; the shadow falls this far down.
    readonly property int blurRadius: 18
    readonly property int offsetY: 7

    BorderImage {
        x: -parent.blurRadius
        y: -parent.blurRadius + parent.offsetY
        width: parent.width + 2 * parent.blurRadius
        height: parent.height + 2 * parent.blurRadius
        // Corner radius plus the blur on both sides of the card's edge.
        border { left: 50; top: 50; right: 50; bottom: 50 }
        // From the window's provider, which reads it without the image plug-ins (ui/engine/AssetImages.h).
        source: "image://vornacle-assets/card-shadow"
        horizontalTileMode: BorderImage.Repeat
        verticalTileMode: BorderImage.Repeat
        // The image holds the shadow colour at full strength.
        opacity: 38 / 255
    }
}
