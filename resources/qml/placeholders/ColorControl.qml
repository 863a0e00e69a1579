import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// Stands in for the colour editor until it is built: the members the notebook page relies on.
Item {
    id: colorControl
    objectName: "placeholderEditor"
    width: 200
    height: 32

    property DataProvider dataProvider
    property variant codeControl
    property bool selected: false
    property bool ignoreEvents: false

    signal editingStarted()
    signal editingFinished()

    state: dataProvider && dataProvider.getControlViewMode() === 2 ? "ROW" : "SLIDER"

    states: [
        State { name: "SLIDER" },
        State { name: "ROW" }
    ]
}
