import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// One section of the properties dock: a group's title over its notebook, or over the template
// parameters for the PROPERTIES group. Folds to its title; the separator below sets how many
// controls a page shows.
Rectangle {
    id: combinedPanel
    color: "transparent"
    width: 100
    state: "MAXIMIZED"

    property DataProvider dataProvider
    property int maximized_height: 100
    property int controlsOnPage: 5
    property int controlId: 0
    property int controlHeight: 0
    property int navigatorHeight: 0
    property int controlsCount: 0

    signal beginDrag()
    signal endDrag()

    function isPropertiesGroup() {
        return controlId === DataProvider.PropertiesControl
    }

    Connections {
        target: dataProvider
        function onDataChanged() {
            combinedPanel.controlId = dataProvider.controlId
            combinedPanel.controlsCount = dataProvider.controlsCount
            if (combinedPanel.controlsCount === 0)
                return
            combinedPanel.visible = true
            var n = isPropertiesGroup() ? 1 : combinedPanel.controlsOnPage
            combinedPanel.controlHeight = isPropertiesGroup() ? 200 : 32
            if (combinedPanel.controlsCount <= n) {
                n = combinedPanel.controlsCount
                combinedPanel.navigatorHeight = 16
            } else {
                combinedPanel.navigatorHeight = 35
            }
            combinedPanel.maximized_height = caption.height + n * combinedPanel.controlHeight
                    + combinedPanel.navigatorHeight
            if (combinedPanel.state === "MAXIMIZED")
                combinedPanel.height = combinedPanel.maximized_height
            if (isPropertiesGroup()) {
                propertiesPanel.visible = true
                notebookPanel.visible = false
                propertiesPanel.height = combinedPanel.height - 12
            } else {
                propertiesPanel.visible = false
                notebookPanel.visible = true
                notebookPanel.height = combinedPanel.height - 12
            }
        }
    }

    Text {
        id: caption
        objectName: "caption"
        y: 0
        height: 20
        anchors.horizontalCenter: parent.horizontalCenter
        verticalAlignment: Text.AlignBottom
        color: "#dcdfe9"
        font.family: "ProximaNova-Semibold"
        font.pointSize: 10
        font.bold: true
        font.letterSpacing: 1
        text: dataProvider ? dataProvider.getTitle() : ""

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onEntered: caption.color = "#f0f4fd"
            onExited: caption.color = "#dcdfe9"
            onDoubleClicked: combinedPanel.state = combinedPanel.state === "MAXIMIZED"
                             ? "MINIMIZED" : "MAXIMIZED"
        }
    }

    PropertiesPanel {
        id: propertiesPanel
        objectName: "propertiesPanel"
        y: 20
        width: combinedPanel.width
        visible: false
        dataProvider: combinedPanel.dataProvider
    }

    NotebookPanel {
        id: notebookPanel
        objectName: "notebookPanel"
        y: 10
        width: combinedPanel.width
        dataProvider: combinedPanel.dataProvider
        onItemsHeightChanged: {
            combinedPanel.height = itemsHeight
            notebookPanel.height = combinedPanel.height - 10
        }
    }

    Rectangle {
        id: separator
        objectName: "separator"
        width: parent.width
        y: parent.height
        height: 5
        color: "black"
        opacity: 0
        state: "EXITED"

        states: [
            State { name: "EXITED"; PropertyChanges { target: separator; opacity: 0 } },
            State { name: "HOVERED"; PropertyChanges { target: separator; opacity: 0.1 } }
        ]
        transitions: Transition {
            NumberAnimation { properties: "opacity"; duration: 200; easing.type: Easing.InOutQuad }
        }

        MouseArea {
            id: separatorMouseArea
            objectName: "separatorMouseArea"
            anchors.fill: parent
            anchors.topMargin: -5
            anchors.bottomMargin: -5
            hoverEnabled: true

            property bool hovered: false
            property bool pressed: false
            property bool moved: false
            property int mouse_y: 0

            NumberAnimation {
                id: combinedPanel_height_anim
                objectName: "heightAnimation"
                target: combinedPanel
                property: "height"
                duration: 200
                easing.type: Easing.InOutQuad
                onStopped: {
                    notebookPanel.height = combinedPanel.height - 10
                    combinedPanel.maximized_height = combinedPanel.height
                }
            }

            onEntered: {
                if (combinedPanel.state === "MINIMIZED" || isPropertiesGroup()
                        || combinedPanel.controlsCount === 0)
                    return
                separator.state = "HOVERED"
                hovered = true
            }
            onExited: {
                hovered = false
                separator.state = "EXITED"
            }
            onPressed: {
                if (!hovered)
                    return
                pressed = true
                moved = false
                mouse_y = mouse.y
                mouse.accepted = true
                combinedPanel.beginDrag()
            }
            onPositionChanged: {
                if (!pressed)
                    return
                if (mouse.y === mouse_y)
                    return
                moved = true
                combinedPanel.height += mouse.y - mouse_y
                notebookPanel.height = combinedPanel.height - 10
                mouse.accepted = true
            }
            // Only a drag ends by the drag rule: the releases of a click and of a double click
            // would size the section from a height the double click's animation has not reached.
            onReleased: {
                if (!pressed)
                    return
                pressed = false
                mouse.accepted = true
                if (!moved) {
                    combinedPanel.endDrag()
                    return
                }
                var n = Math.ceil((combinedPanel.height - caption.height
                                   - combinedPanel.navigatorHeight) / combinedPanel.controlHeight)
                n = Math.max(1, Math.min(n, combinedPanel.controlsCount))
                combinedPanel.controlsOnPage = n
                combinedPanel.navigatorHeight = combinedPanel.controlsCount <= n ? 16 : 35
                combinedPanel.maximized_height = caption.height + n * combinedPanel.controlHeight
                        + combinedPanel.navigatorHeight
                combinedPanel.height = combinedPanel.maximized_height
                notebookPanel.height = combinedPanel.height - 10
                combinedPanel.endDrag()
            }
            onDoubleClicked: {
                // A double click while the last one's animation runs heads for the new height.
                combinedPanel_height_anim.stop()
                combinedPanel.navigatorHeight = 16
                if (combinedPanel.controlsOnPage === combinedPanel.controlsCount) {
                    combinedPanel.controlsOnPage = 1
                    if (combinedPanel.controlsCount > 1)
                        combinedPanel.navigatorHeight = 35
                } else {
                    combinedPanel.controlsOnPage = combinedPanel.controlsCount
                }
                var h = caption.height + combinedPanel.controlsOnPage * combinedPanel.controlHeight
                        + combinedPanel.navigatorHeight
                combinedPanel.maximized_height = h
                combinedPanel_height_anim.to = h
                combinedPanel_height_anim.start()
            }
        }
    }

    states: [
        State {
            name: "MAXIMIZED"
            PropertyChanges { target: combinedPanel; height: combinedPanel.maximized_height }
            PropertyChanges { target: propertiesPanel; enabled: true; opacity: 1 }
            PropertyChanges { target: notebookPanel; enabled: true; opacity: 1 }
            PropertyChanges { target: separatorMouseArea; enabled: true }
        },
        State {
            name: "MINIMIZED"
            PropertyChanges { target: combinedPanel; height: caption.height }
            PropertyChanges { target: propertiesPanel; enabled: false; opacity: 0 }
            PropertyChanges { target: notebookPanel; enabled: false; opacity: 0 }
            PropertyChanges { target: separatorMouseArea; enabled: false }
        }
    ]
    transitions: Transition {
        NumberAnimation { properties: "height"; duration: 400; easing.type: Easing.InOutQuad }
        NumberAnimation { properties: "opacity"; duration: 200; easing.type: Easing.InOutQuad }
    }
}
