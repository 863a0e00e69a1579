import QtQuick 2.0
import "Global.js" as Global

// The frame behind an editor's views: marks the editor's objects for the preview while the
// parameter selection is shown, and a double-click asks the editor to switch its views.
Item {
    id: selectionBox
    width: 200
    height: 32
    state: "UNSELECTED"

    property bool selected: false

    signal changeEditMode()

    function selectionUpdate() {
        if (selected && dataServer.isShowParametersSelection())
            state = "SELECTED"
        else
            state = "UNSELECTED"
    }

    onSelectedChanged: selectionUpdate()

    Connections {
        target: dataServer
        function onParameterChanged(paramId) {
            if (!dataServer.isShowParametersSelection())
                selectionBox.selected = false
            selectionBox.selectionUpdate()
        }
    }

    Rectangle {
        id: selectionRect
        objectName: "selectionRect"
        anchors.fill: parent
        anchors.leftMargin: -6
        anchors.rightMargin: -6
        radius: 16
        border.width: 2
        opacity: 0.8
        visible: false
        color: "transparent"
        border.color: "transparent"
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        propagateComposedEvents: true
        onClicked: {
            if (dataServer.isShowParametersSelection())
                selectionBox.selected = !selectionBox.selected
        }
        onDoubleClicked: {
            selectionBox.selected = false
            Global.controlEditModeChanged = true
            selectionBox.changeEditMode()
        }
    }

    states: [
        State {
            name: "UNSELECTED"
            PropertyChanges {
                target: selectionRect
                visible: false
                color: "transparent"
                border.color: "transparent"
            }
        },
        State {
            name: "SELECTED"
            PropertyChanges {
                target: selectionRect
                visible: true
                color: "transparent"
                border.color: "#a4cdfd"
            }
        }
    ]
}
