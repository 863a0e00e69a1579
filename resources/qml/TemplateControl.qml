import QtQuick 2.0
import com.solvenar.ModelItem 1.0
import com.solvenar.DataServer 1.0

// The body of a template row: preview, caption, lock icon and the page-mode button, with the
// colour spot left of the row that opens the colour dialog.
Item {
    id: templateControl
    objectName: "templateControl"
    width: 200
    height: 40

    property ModelItem modelItem

    readonly property var pageModeIcons: [
        "images/soda/icob_both_l.png",
        "images/soda/icob_front_l.png",
        "images/soda/icob_back_l.png"
    ]

    function updateData() {
        if (!modelItem)
            return
        caption.color = modelItem.isSelected() ? "#30343a" : "#dcdfe9"
        caption.text = modelItem.caption()
        var mode = modelItem.pageMode()
        if (modelItem.gathersEnabled()) {
            imagePageMode.visible = true
            if (mode >= 0 && mode < pageModeIcons.length)
                imagePageMode.source = pageModeIcons[mode]
        } else {
            imagePageMode.visible = false
        }
    }

    onModelItemChanged: updateData()

    Connections {
        target: templateControl.modelItem
        ignoreUnknownSignals: true
        function onSelectedChanged() { templateControl.updateData() }
        function onPreviewChanged() { templateControl.updateData() }
    }

    Row {
        id: row
        objectName: "row"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 0
        spacing: 0

        PreviewItem {
            objectName: "preview"
            width: 29
            height: 29
            radius: 14
            color: templateControl.modelItem ? templateControl.modelItem.backColor() : "red"
            modelItem: templateControl.modelItem
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            width: 4
            height: 4
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: caption
            objectName: "caption"
            height: 20
            // A long caption is elided in the room the row leaves, never widens the row.
            width: Math.min(implicitWidth, Math.max(0, templateControl.width - 33 - 2 * 14))
            color: "#dcdfe9"
            text: templateControl.modelItem ? templateControl.modelItem.caption() : ""
            font.pixelSize: 12
            elide: Text.ElideMiddle
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 2
        }
        LayerItemIcon {
            id: lockedIcon
            objectName: "lockedIcon"
            state: "LOCKED"
            modelItem: templateControl.modelItem
            anchors.verticalCenter: parent.verticalCenter
        }
        MouseArea {
            id: pageModeButton
            objectName: "pageModeButton"
            width: 14
            height: 14
            hoverEnabled: true
            anchors.verticalCenter: parent.verticalCenter
            onEntered: imagePageMode.opacity = 1
            onExited: imagePageMode.opacity = 0.8
            onClicked: {
                var model = templateControl.modelItem
                if (model && model.pageMode() >= 0)
                    model.setPageMode((model.pageMode() + 1) % 3)
            }
            Image {
                id: imagePageMode
                objectName: "imagePageMode"
                anchors.fill: parent
                opacity: 0.8
            }
        }
    }

    MouseArea {
        id: colorArea
        objectName: "colorArea"
        x: -22
        width: 14
        height: 14
        hoverEnabled: true
        anchors.verticalCenter: parent.verticalCenter
        onEntered: borderColorRect.visible = true
        onExited: borderColorRect.visible = false
        onClicked: {
            var model = templateControl.modelItem
            if (!model)
                return
            var origin = templateControl.mapToItem(null, 0, 0)
            // Returns once the modal colour dialog has closed.
            dataServer.changeColor(model.objectId(), DataServer.LayersPanel, origin.x, origin.y)
            borderColorRect.border.color = model.color()
            colorRect.color = model.color()
        }
    }

    Rectangle {
        id: borderColorRect
        objectName: "borderColorRect"
        width: 16
        height: 16
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: templateControl.modelItem ? templateControl.modelItem.color() : "black"
        visible: false
        anchors.centerIn: colorRect
    }

    Rectangle {
        id: colorRect
        objectName: "colorRect"
        x: -23
        width: 12
        height: 12
        radius: 6
        color: templateControl.modelItem ? templateControl.modelItem.color() : "black"
        anchors.verticalCenter: parent.verticalCenter
    }
}
