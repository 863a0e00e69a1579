import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// The editor of one control code of the template parameters: one row a parameter, two rows a
// line, over a selection frame; halftone templates show their cell shapes in a strip below.
Item {
    id: propertiesControl
    objectName: "propertiesControl"
    width: 200
    height: 280

    property DataProvider dataProvider
    property variant codeControl
    property bool selected: false
    property bool ignoreEvents: false

    signal editingStarted()
    signal editingFinished()

    function getPropertiesCount() {
        var count = dataProvider.getPropertiesCount(codeControl)
        for (var i = 0; i < count; ++i) {
            if (dataProvider.getPropertyId(codeControl, i) === DataProvider.HalftoneItems) {
                halftoneItemsList.objectId = dataProvider.getObjectId(codeControl)
                halftoneItemsRect.visible = true
                return count - 1
            }
        }
        halftoneItemsRect.visible = false
        return count
    }

    Connections {
        target: dataProvider
        function onValuesChanged() {
            selectionBox.selected = dataProvider.getBoolValue(codeControl,
                                                              DataProvider.SelectedPreview)
        }
        function onUnselectAllPreview() {
            if (!propertiesControl.ignoreEvents)
                selectionBox.selected = false
        }
        // A new kind may list as many rows as the old one did: a model of the same count would
        // keep the old rows, which then edit the old kind's parameters on the new templates.
        function onTemplatesChanged() {
            propertiesRepetear.model = 0
            propertiesRepetear.model = getPropertiesCount()
        }
    }

    SelectionBox {
        id: selectionBox
        objectName: "selectionBox"
        anchors.fill: parent
        anchors.bottomMargin: 6
        selected: propertiesControl.selected
        onSelectedChanged: {
            propertiesControl.ignoreEvents = true
            dataProvider.setBoolValue(codeControl, DataProvider.SelectedPreview,
                                      selectionBox.selected)
            propertiesControl.ignoreEvents = false
        }
    }

    Rectangle {
        id: rectangle1
        objectName: "rowsRect"
        color: "transparent"
        width: 180
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        enabled: dataProvider.getBoolValue(codeControl, DataProvider.IsEnabled)
        onEnabledChanged: propertiesControl.opacity = enabled ? 1 : 0.6

        Flow {
            id: flowItem
            anchors.fill: parent
            spacing: 10

            Repeater {
                id: propertiesRepetear
                model: getPropertiesCount()
                delegate: PropertyEdit {
                    dataProvider: propertiesControl.dataProvider
                    codeControl: propertiesControl.codeControl
                    propertyId: propertiesControl.dataProvider.getPropertyId(
                                    propertiesControl.codeControl, index)
                }
            }
        }
    }

    Rectangle {
        id: halftoneItemsRect
        objectName: "halftoneItemsRect"
        width: 152
        height: 32
        color: "#404451"
        radius: 5
        smooth: true
        border.width: 1
        border.color: "#393d49"
        visible: false
        anchors.top: parent.top
        anchors.topMargin: 110
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.horizontalCenterOffset: 0

        HalftoneItemsList {
            id: halftoneItemsList
            objectName: "halftoneItemsList"
            anchors.fill: parent
            anchors.margins: 4
        }
    }
}
