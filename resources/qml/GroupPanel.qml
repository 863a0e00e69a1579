import QtQuick 2.0
import QtQuick.Window 2.2
import com.solvenar.DataProvider 1.0

// The properties dock: one section per property group, and the one drop-down that every icon
// combo box of the dock opens.
Item {
    id: groupPanel
    width: 100
    height: 62

    Rectangle {
        anchors.fill: parent
        color: "#434650"
    }

    ListModel {
        id: listModel
    }

    Rectangle {
        id: contentRect
        objectName: "contentRect"
        color: "#434650"
        anchors.fill: parent
        anchors.topMargin: 10
        anchors.leftMargin: 2
        anchors.rightMargin: 2

        ListView {
            id: listView
            objectName: "panelsList"
            anchors.fill: parent
            model: listModel
            cacheBuffer: 1000
            focus: false
            delegate: CombinedPanel {
                // A section's separator grip reaches 10 px into the next section: each section
                // lies above the ones below it, so the next title does not take the grip's
                // pointer.
                z: listView.count - index
                dataProvider: provider
                width: groupPanel.width
                onBeginDrag: listView.interactive = false
                onEndDrag: listView.interactive = true
            }
        }
    }

    Rectangle {
        id: dropDown
        objectName: "dropDown"
        x: 20
        y: 100
        height: 0
        opacity: 0
        radius: 4
        clip: true
        color: "#3f434f"
        border.width: 1
        border.color: "#393d49"
        anchors.margins: 2

        property alias listModel: dropDownListView.model
        property int itemHeight: 20

        signal chosedItem(int index)
        // Every close without a choice (Escape, loss of focus), so that the combo that opened the
        // list stops waiting for a pick that will not come.
        signal closed()

        function closeWithoutChoice() {
            if (!dropDown.visible)
                return
            dropDown.visible = false
            dropDown.closed()
        }

        FocusScope {
            id: dropDownScope
            anchors.fill: parent
            // Focus taken by another item of the dock closes the list at once. A click on an
            // entry may take the keyboard from the docked view for a moment: the window
            // manager focuses the main window on the press, and the view takes the focus back
            // only once the press has reached it, later the busier the machine is. A loss
            // with no item of the view holding the focus and the pointer on the list is that
            // click's, which still picks; the list closes unpicked when the pointer leaves it
            // before the focus is back, and at once when the pointer is elsewhere, where the
            // user went.
            onActiveFocusChanged: {
                if (activeFocus)
                    return
                if (Window.activeFocusItem !== null || !listHover.containsMouse)
                    dropDown.closeWithoutChoice()
            }

            Component {
                id: highlight
                Rectangle {
                    radius: 4
                    color: "#677992"
                }
            }

            ListView {
                id: dropDownListView
                objectName: "dropDownListView"
                anchors.fill: parent
                height: 500
                model: ListModel {}
                highlight: highlight
                highlightFollowsCurrentItem: true
                highlightMoveDuration: 0
                keyNavigationWraps: true
                delegate: Item {
                    width: dropDown.width
                    height: dropDown.itemHeight
                    Image {
                        anchors.centerIn: parent
                        anchors.margins: 1
                        source: icon
                    }
                    MouseArea {
                        id: chimv
                        anchors.fill: parent
                        onClicked: {
                            dropDown.visible = false
                            dropDown.chosedItem(index)
                        }
                    }
                }
            }

            MouseArea {
                id: listHover
                anchors.fill: parent
                hoverEnabled: true
                propagateComposedEvents: true
                onClicked: mouse.accepted = false
                onContainsMouseChanged: {
                    if (!containsMouse && !dropDownScope.activeFocus)
                        dropDown.closeWithoutChoice()
                }
            }
        }
    }

    Keys.onPressed: {
        if (event.key === Qt.Key_Escape && dropDown.visible)
            dropDown.closeWithoutChoice()
    }

    Component.onCompleted: {
        for (var i = 0; i < dataServer.getPanelsCount(); ++i)
            listModel.append({ "provider": dataServer.getDataProvider(i) })
    }
}
