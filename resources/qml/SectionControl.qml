import QtQuick 2.0
import com.solvenar.ModelItem 1.0

// The body of a section row: preview, caption editor and the section's flag icons.
Item {
    id: sectionControl
    objectName: "sectionControl"
    width: 200
    height: 44

    property ModelItem modelItem

    Connections {
        target: sectionControl.modelItem
        ignoreUnknownSignals: true
        function onPreviewChanged() { background.color = sectionControl.modelItem.backColor() }
    }

    Row {
        id: row
        objectName: "row"
        anchors.fill: parent
        spacing: 0

        PreviewItem {
            id: background
            objectName: "background"
            width: 38
            height: 38
            radius: 4
            color: sectionControl.modelItem ? sectionControl.modelItem.backColor() : "lightgray"
            modelItem: sectionControl.modelItem
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            width: 4
            height: 4
            anchors.verticalCenter: parent.verticalCenter
        }
        CaptionEdit {
            id: captionEdit
            objectName: "captionEdit"
            modelItem: sectionControl.modelItem
            maxWidth: Math.max(0, sectionControl.width - 42 - 3 * 14 - 4)
            anchors.verticalCenter: parent.verticalCenter
        }
        LayerItemIcon {
            id: maskedIcon
            objectName: "maskedIcon"
            state: "MASKED"
            modelItem: sectionControl.modelItem
            anchors.verticalCenter: parent.verticalCenter
        }
        LayerItemIcon {
            id: lockedIcon
            objectName: "lockedIcon"
            state: "LOCKED"
            modelItem: sectionControl.modelItem
            anchors.verticalCenter: parent.verticalCenter
        }
        LayerItemIcon {
            id: paintingByLevelIcon
            objectName: "paintingByLevelIcon"
            state: "PAINTING_BY_LEVEL"
            modelItem: sectionControl.modelItem
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
