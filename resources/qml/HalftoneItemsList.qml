import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// The cell shapes of one halftone template as a strip of pictures and an add button; Delete or
// Backspace removes the selected shape.
Item {
    id: halftoneListView
    width: 120
    height: 32

    property int objectId: 0

    function updateModel() {
        var node = dataServer.modelItemByObjectId(objectId)
        if (!node)
            return
        var count = node.halftoneItemsCount()
        listModel.clear()
        for (var i = 0; i < count; ++i) {
            listModel.append({ "icon": "image://previews/hfitem-" + objectId + "-"
                                       + node.halftoneItemIdAt(i) + "-" + i, "shapeIndex": i })
        }
        listModel.append({ "icon": "", "shapeIndex": -1 })
        listView.model = listModel
        listView.currentIndex = -1
    }

    onObjectIdChanged: updateModel()

    Keys.onPressed: {
        if (listView.currentIndex >= 0
                && (event.key === Qt.Key_Backspace || event.key === Qt.Key_Delete))
            dataServer.removeHalftoneItem(listView.currentIndex, objectId)
    }

    ListModel {
        id: listModel
    }

    ListView {
        id: listView
        objectName: "halftoneListView"
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 2
        focus: true
        currentIndex: -1
        highlight: Rectangle {
            radius: 3
            color: "#677992"
        }
        delegate: Rectangle {
            width: 24
            height: 24
            color: "transparent"

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    listView.currentIndex = model.shapeIndex
                    halftoneListView.forceActiveFocus()
                }
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                color: "white"
                opacity: 0.6
                radius: 4
                visible: model.shapeIndex >= 0
            }
            Image {
                id: shapeImage
                objectName: "halftoneItemImage"
                anchors.fill: parent
                anchors.margins: 2
                // Asked again after a pass that kept the shapes while the list first asked.
                cache: false
                source: model.icon
                visible: model.shapeIndex >= 0

                Connections {
                    target: dataServer
                    // The URL stays the same: only an empty source in between asks again.
                    function onHalftoneItemPicturesChanged() {
                        shapeImage.source = ""
                        shapeImage.source = model.icon
                    }
                }
            }
            AddHalftoneItemButton {
                objectName: "addHalftoneItemButton"
                objectId: halftoneListView.objectId
                visible: model.shapeIndex < 0
                onButtonClcked: dataServer.requestAddHalftoneItemTo(listView.currentIndex,
                                                                    halftoneListView.objectId)
            }
        }
    }
}
