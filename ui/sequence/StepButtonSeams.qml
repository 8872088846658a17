import QtQuick
import Vornacle

// The seams between the three buttons of a step row's group, in the group's
// coordinates.
Item {
    Rectangle { x: 29.5; y: 6; width: 1; height: 16; color: Theme.stepSeparator }
    Rectangle { x: 57.5; y: 6; width: 1; height: 16; color: Theme.stepSeparator }
}
