import QtQuick
import Vornacle

// The plan's steps, one live row per step, 34 px apart from the top. An edit
// adds, removes or moves only the rows it touches (ui/RowModel.h).
ResultList {
    id: list
    objectName: "stepList"
    model: AppWindow.planSteps
    spacing: 2
    delegate: StepRow {
        moveUpIcon: moveUp // qmllint disable unqualified
        moveDownIcon: moveDown // qmllint disable unqualified
        deleteIcon: remove // qmllint disable unqualified
    }

    // The three icons every row's buttons show, drawn once; a row shows them
    // through textures of its own (ui/sequence/StepIconButton.qml).
    Item {
        visible: false
        FittedPath {
            id: moveUp
            width: 10; height: 6
            path: "M 0 6 L 5 1 L 10 6"
            strokeColor: Theme.iconStroke
        }
        FittedPath {
            id: moveDown
            width: 10; height: 6
            path: "M 0 0 L 5 5 L 10 0"
            strokeColor: Theme.iconStroke
        }
        FittedPath {
            id: remove
            width: 10; height: 10
            path: "M 1 1 L 9 9 M 9 1 L 1 9"
            strokeColor: Theme.iconStroke
        }
    }

    // An edit is heard as the step it changed, in its row's own words (where
    // it now stands; a deleted one as it stood), not as the whole plan. A
    // change of many rows at once (a loaded or cleared plan) is not one edit.
    function tell(row) {
        if (row)
            AppWindow.announce(Topic.Steps, row.buttonDescription)
    }
    // The two steps of a move trade places: the one moved is the one whose
    // button kept the focus, else (a move without the focus) the upper one.
    function tellMoved(top: int) {
        const lower = list.rowAt(top + 1)
        list.tell(lower && lower === list.focusedRow ? lower : list.rowAt(top))
    }
    Connections {
        target: AppWindow.planSteps
        function onRowsInserted(parent, first: int, last: int) {
            if (first === last)
                Qt.callLater(() => list.tell(list.rowAt(first))) // qmllint disable
        }
        function onRowsMoved(parent, start: int, end: int, destination, row: int) {
            Qt.callLater(list.tellMoved, row) // qmllint disable
        }
        function onRowsAboutToBeRemoved(parent, first: int, last: int) {
            if (first === last)
                list.tell(list.rowAt(first))
        }
    }
}
