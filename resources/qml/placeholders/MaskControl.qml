import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// Stands in for the group's editor until it is built: the members the notebook page relies on,
// and the height change of a switch between the slider and the row view.
Item {
    id: maskControl
    objectName: "placeholderEditor"
    width: 302
    height: 32

    property DataProvider dataProvider
    property variant codeControl
    property bool selected: false
    property bool ignoreEvents: false

    signal editingStarted()
    signal editingFinished()
    signal itemHeightChanged()

    state: dataProvider && dataProvider.getControlViewMode() === 2 ? "ROW" : "SLIDER"

    function doChangeEditMode() {
        state = state === "SLIDER" ? "ROW" : "SLIDER"
        height = state === "ROW" ? 32 : 32
        itemHeightChanged()
    }

    states: [
        State { name: "SLIDER" },
        State { name: "ROW" }
    ]
}
