import QtQuick 2.0
import "../Global.js" as Global

// Stands in for the selection frame until it is built: a frame shown while selected, toggled by
// a click while the parameter selection is shown.
Item {
    id: selectionBox
    width: 200
    height: 32

    property bool selected: false

    signal changeEditMode()

    function showFrame() {
        state = selected && dataServer.isShowParametersSelection() ? "SELECTED" : "UNSELECTED"
    }

    state: "UNSELECTED"
    onSelectedChanged: showFrame()

    Connections {
        target: dataServer
        function onParameterChanged(paramId) {
            if (!dataServer.isShowParametersSelection())
                selectionBox.selected = false
            selectionBox.showFrame()
        }
    }

    Rectangle {
        id: frame
        objectName: "selectionFrame"
        x: -6
        width: parent.width + 12
        height: parent.height
        radius: 16
        color: "transparent"
        border.width: 2
        border.color: "#a4cdfd"
        opacity: 0.8
        visible: false
    }

    MouseArea {
        anchors.fill: parent
        propagateComposedEvents: true
        onClicked: {
            if (dataServer.isShowParametersSelection())
                selectionBox.selected = !selectionBox.selected
            mouse.accepted = false
        }
        onDoubleClicked: {
            selectionBox.selected = false
            Global.controlEditModeChanged = true
            selectionBox.changeEditMode()
            mouse.accepted = false
        }
    }

    states: [
        State { name: "SELECTED"; PropertyChanges { target: frame; visible: true } },
        State { name: "UNSELECTED"; PropertyChanges { target: frame; visible: false } }
    ]
}
