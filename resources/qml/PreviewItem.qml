import QtQuick 2.0
import com.solvenar.ModelItem 1.0

// The square preview of a layers row, also the row's visibility switch: a click shows or hides
// the object; a hidden object gets a shade with an eye over its preview.
Rectangle {
    id: previewItem
    objectName: "previewItem"
    color: "lightgray"
    clip: true

    property ModelItem modelItem

    function previewSource() {
        return modelItem ? "image://previews/" + modelItem.objectId() : ""
    }

    onModelItemChanged: {
        if (!modelItem)
            return
        shadowItem.visible = !modelItem.isVisible()
        previewImage.source = previewSource()
    }

    Connections {
        target: previewItem.modelItem
        ignoreUnknownSignals: true
        // The URL stays the same: only an empty source in between makes the image ask again.
        function onPreviewChanged() {
            previewImage.source = ""
            previewImage.source = previewItem.previewSource()
        }
        function onVisibleChanged() { shadowItem.visible = !previewItem.modelItem.isVisible() }
    }

    Image {
        id: previewImage
        objectName: "previewImage"
        anchors.fill: parent
        cache: false
        antialiasing: true
        sourceSize.width: width
        sourceSize.height: height
    }

    MouseArea {
        id: mouseArea
        objectName: "mouseArea"
        anchors.fill: parent
        onClicked: {
            if (previewItem.modelItem)
                previewItem.modelItem.setVisible(!previewItem.modelItem.isVisible())
        }
    }

    Item {
        id: shadowItem
        objectName: "shadowItem"
        anchors.fill: parent
        visible: false
        Rectangle {
            objectName: "shade"
            anchors.fill: parent
            color: "black"
            opacity: 0.5
            radius: previewItem.radius
        }
        Image {
            id: eyeImage
            objectName: "eyeImage"
            anchors.centerIn: parent
            source: "images/soda/eye.png"
        }
    }
}
