import QtQuick 2.0
import QtGraphicalEffects 1.0
import "Global.js" as Global

Item {
    id: comboBox
    width: 40
    height: 20

    property variant model
    property int selectedIndex: 0
    property alias itemId: chosenItem.itemId
    property bool activeConnections: false

    signal comboClicked()

    function updateSelectedItem() {
        if (!model || selectedIndex < 0 || selectedIndex >= model.count)
            return
        var entry = model.get(selectedIndex)
        chosenItemImage.source = entry.icon
        chosenItem.itemId = entry.itemId
        dropDownListView.currentIndex = selectedIndex
    }

    function openDropDown() {
        if (!model || model.count <= 0)
            return
        var p = comboBox.mapToItem(groupPanel, 0, 0)
        dropDownListView.model = model
        dropDownListView.currentIndex = selectedIndex
        dropDown.height = model.count * 20
        dropDown.x = p.x
        dropDown.y = p.y - model.count * 10 + 10
        dropDown.width = comboBox.width
        dropDown.opacity = 1
        dropDown.visible = true
        dropDownListView.forceActiveFocus()
        Global.dropDownOpener = comboBox
        activeConnections = true
    }

    onSelectedIndexChanged: updateSelectedItem()
    onModelChanged: updateSelectedItem()

    Component.onDestruction: {
        if (Global.dropDownOpener === comboBox)
            Global.dropDownOpener = null
    }

    Rectangle {
        id: chosenItem
        objectName: "chosenItem"
        width: comboBox.width
        height: comboBox.height
        color: "#3f434f"
        radius: 4
        border.width: 1
        border.color: "#393d49"

        property int itemId: -1

        Image {
            id: chosenItemImage
            objectName: "chosenItemImage"
            anchors.centerIn: parent
            source: ""
        }

        // Only the combo that opened the shared list last takes its pick, and a close without a
        // pick leaves no combo waiting for one: a later pick through another combo would
        // otherwise be written here as well.
        Connections {
            target: dropDown
            ignoreUnknownSignals: true
            function onChosedItem(index) {
                if (!comboBox.activeConnections)
                    return
                comboBox.activeConnections = false
                if (Global.dropDownOpener !== comboBox)
                    return
                Global.dropDownOpener = null
                // A pick outside the entries changes nothing.
                if (!comboBox.model || index < 0 || index >= comboBox.model.count)
                    return
                comboBox.selectedIndex = index
                comboBox.comboClicked()
            }
            function onClosed() {
                comboBox.activeConnections = false
            }
        }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onClicked: comboBox.openDropDown()
        }
    }
}
