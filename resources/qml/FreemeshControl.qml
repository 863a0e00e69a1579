import QtQuick 2.0
import com.solvenar.ModelItem 1.0

// The body of a free-mesh row: preview, caption editor and the mesh's flag icons.
Item {
    id: freemeshControl
    objectName: "freemeshControl"
    width: 200
    height: 40

    property ModelItem modelItem

    Connections {
        target: freemeshControl.modelItem
        ignoreUnknownSignals: true
        function onPreviewChanged() { background.color = freemeshControl.modelItem.backColor() }
    }

    Row {
        id: row
        objectName: "row"
        anchors.fill: parent
        spacing: 0

        PreviewItem {
            id: background
            objectName: "background"
            width: 30
            height: 30
            radius: 2
            color: freemeshControl.modelItem ? freemeshControl.modelItem.backColor() : "lightgray"
            modelItem: freemeshControl.modelItem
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
            modelItem: freemeshControl.modelItem
            maxWidth: Math.max(0, freemeshControl.width - 34 - 3 * 14 - 4)
            anchors.verticalCenter: parent.verticalCenter
        }
        LayerItemIcon {
            id: maskedIcon
            objectName: "maskedIcon"
            state: "MASKED"
            modelItem: freemeshControl.modelItem
            anchors.verticalCenter: parent.verticalCenter
        }
        LayerItemIcon {
            id: pinnedIcon
            objectName: "pinnedIcon"
            state: "PINNED"
            modelItem: freemeshControl.modelItem
            anchors.verticalCenter: parent.verticalCenter
        }
        LayerItemIcon {
            id: lockedIcon
            objectName: "lockedIcon"
            state: "LOCKED"
            modelItem: freemeshControl.modelItem
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
