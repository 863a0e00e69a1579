import QtQuick 2.0
import com.solvenar.ModelItem 1.0
import com.solvenar.DataServer 1.0

// One row of the layers list: the expander and the body of the row's kind, indented by depth,
// over the selection background. It turns clicks into the server's selection protocol and
// carries out the reordering of rows by press-and-hold and drag.
Item {
    id: layerRow
    objectName: "layerRow"
    width: 200
    height: 42
    z: 1

    property ModelItem modelItem
    property int itemIndex
    property bool isClosed: modelItem ? modelItem.isClosed() : false
    property bool isClosable: false

    signal closed()
    signal opened()

    function updateTypeOfRow() {
        layerItem.modelItem = modelItem
        if (!modelItem)
            return
        if (modelItem.isSection()) {
            layerItem.state = "SECTION"
            isClosable = true
        } else if (modelItem.isFreemesh()) {
            layerItem.state = "FREEMESH"
            isClosable = true
        } else if (modelItem.isTemplate()) {
            layerItem.state = "TEMPLATE"
            expanderButton.state = "DISABLED"
            isClosable = false
        }
    }

    function updateExpander() {
        if (isClosable)
            expanderButton.state = isClosed ? "CLOSED" : "OPENED"
    }

    // The drop rules by kind (T template, F free mesh, S section). M is the dragged row's item,
    // H the hovered one.
    function kindOf(item) {
        if (item.isTemplate())
            return "T"
        if (item.isFreemesh())
            return "F"
        if (item.isSection())
            return "S"
        return ""
    }

    function openContainerRule(m, h) {
        var mk = kindOf(m), hk = kindOf(h)
        return ((mk === "T" && hk === "F") || (mk === "F" && hk === "S")) && !h.isClosed()
    }

    function siblingRule(m, h) {
        var mk = kindOf(m), hk = kindOf(h)
        return (mk === "T" && (hk === "T" || hk === "F"))
                || (mk === "F" && (hk === "S" || hk === "F"))
                || (mk === "S" && (hk === "S" || (hk === "F" && m.level() >= h.level())))
    }

    function intoRule(m, h) {
        var mk = kindOf(m), hk = kindOf(h)
        return (mk === "T" && hk === "F") || (mk === "F" && hk === "S")
                || (mk === "S" && hk === "S" && h !== m)
    }

    // The drop mode and line for the dragged item over a hovered item at `pos` (0 top, 1 bottom
    // of the hovered row): { mode: 0 none, 1 before, 2 after, 3 into; line: "top", "bottom",
    // "middle" or "" }. The kinds decide here; whether the destination lies in a moved branch is
    // the server's one rule.
    function dropFor(m, h, pos) {
        var mode = 0, line = "", accepted = false
        if (pos < 0.3) {
            line = "top"
            if (!openContainerRule(m, h) && siblingRule(m, h)) {
                mode = 2
                accepted = true
            }
        } else if (pos > 0.7) {
            line = "bottom"
            if (openContainerRule(m, h)) {
                mode = 3
                accepted = true
            } else if (siblingRule(m, h)) {
                mode = 1
                accepted = true
            }
        }
        if (!accepted && intoRule(m, h)) {
            line = "middle"
            mode = 3
            accepted = true
        }
        if (accepted && !dataServer.canInsert(m, h, mode))
            accepted = false
        return accepted ? { mode: mode, line: line } : { mode: 0, line: "" }
    }

    function abandonDrop() {
        if (!mouseArea.pressed)
            return
        mouseArea.dragObjectId = 0
        mouseArea.target_model_item = null
        mouseArea.insert_to = 0
        insertRect.visible = false
    }

    function endDrag() {
        mouseArea.preventStealing = false
        mouseArea.pressed = false
        dragRect.visible = false
        sourceRect.visible = false
        insertRect.visible = false
    }

    onModelItemChanged: {
        updateTypeOfRow()
        updateExpander()
        selectionRect.visible = modelItem ? modelItem.isSelected() : false
    }
    onIsClosedChanged: updateExpander()
    onIsClosableChanged: updateExpander()

    // A row taken away in the middle of a drag (a new document) still ends the drag.
    Component.onDestruction: {
        if (mouseArea && mouseArea.pressed)
            dataServer.notifyDragFinished()
    }

    Connections {
        target: layerRow.modelItem
        ignoreUnknownSignals: true
        function onSelectedChanged() { selectionRect.visible = layerRow.modelItem.isSelected() }
    }

    Connections {
        target: dataServer
        ignoreUnknownSignals: true
        function onDragStarted() {
            if (layerRow.modelItem && layerRow.modelItem.isSelected())
                sourceRect.visible = true
        }
        function onDragFinished() {
            if (sourceRect.visible)
                sourceRect.visible = false
        }
        // The rows changed under the drag: the line may point where another object now lies, or
        // at one that has left the tree. The drag goes on to its release, which moves nothing.
        function onModelChanged() { layerRow.abandonDrop() }
        function onModelInstalled() { layerRow.abandonDrop() }
    }

    Rectangle {
        id: selectionRect
        objectName: "selectionRect"
        anchors.fill: parent
        color: "#9fb1cb"
        visible: false
    }

    Rectangle {
        id: sourceRect
        objectName: "sourceRect"
        anchors.fill: parent
        color: "blue"
        opacity: 0.2
        border.width: 0
        visible: false
    }

    Rectangle {
        id: dragRect
        objectName: "dragRect"
        color: "transparent"
        border.width: 2
        border.color: "blue"
        opacity: 0.6
        z: 100
        visible: false
    }

    Rectangle {
        id: insertRect
        objectName: "insertRect"
        x: 0
        height: 4
        color: "transparent"
        border.width: 2
        border.color: "blue"
        opacity: 0.6
        z: 100
        visible: false
    }

    MouseArea {
        id: mouseArea
        objectName: "mouseArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton

        // A drag is under way (the built-in name is taken over on purpose: this file never
        // needs the button state).
        property bool pressed: false
        // The pointer's y in the row where the drag began.
        property var mouseY
        property var target_model_item: null
        // 0 none, 1 before, 2 after, 3 into.
        property int insert_to: 0
        // The object the drag picked up; 0 once the rows changed under the drag.
        property int dragObjectId: 0

        onClicked: {
            var model = layerRow.modelItem
            if (!model)
                return
            if (mouse.button === Qt.RightButton) {
                dataServer.requestContextMenu(DataServer.LayersPanel, mouse.x, mouseArea.mouseY)
                return
            }
            if (mouse.modifiers & Qt.ControlModifier)
                dataServer.setSelected(model.objectId(), !model.isSelected(), DataServer.SelectAdd)
            else if (mouse.modifiers & Qt.ShiftModifier)
                dataServer.setSelected(model.objectId(), !model.isSelected(),
                                       DataServer.SelectBetween)
            else if (model.isSelected())
                model.requestEditCaption()
            else
                dataServer.setSelected(model.objectId(), true, DataServer.SelectOne)
        }

        onPressAndHold: {
            if (!layerRow.modelItem)
                return
            preventStealing = true
            pressed = true
            // The drop's move may take this row out of the list while its release is handled:
            // the list keeps the row until the release is done with it.
            layerRow.ListView.delayRemove = true
            mouseY = mouse.y
            // A drop needs a target chosen in this drag.
            target_model_item = null
            insert_to = 0
            dragObjectId = layerRow.modelItem.objectId()
            dragRect.parent = layerRow.parent
            insertRect.parent = layerRow.parent
            dragRect.x = layerRow.x
            dragRect.y = layerRow.y
            dragRect.width = layerRow.width
            dragRect.height = layerRow.height
            dragRect.visible = true
            sourceRect.visible = true
            insertRect.width = layerRow.width - 4
            insertRect.x = 2
            dataServer.notifyDragStarted()
        }

        onPositionChanged: {
            if (!pressed || dragObjectId === 0)
                return
            var inGhost = mapToItem(dragRect, mouse.x, mouse.y)
            dragRect.y += inGhost.y - mouseY

            var inView = mapToItem(layersView, mouse.x, mouse.y)
            var h = layerPanel.findHoveredRow(inView.x, inView.y + layersView.contentY)
            target_model_item = null
            insert_to = 0
            if (!h || !h.modelItem || !layerRow.modelItem) {
                insertRect.visible = false
                return
            }
            var pos = mapToItem(h, mouse.x, mouse.y).y / h.height
            var drop = layerRow.dropFor(layerRow.modelItem, h.modelItem, pos)
            if (drop.mode === 0) {
                insertRect.visible = false
                return
            }
            if (drop.line === "middle") {
                insertRect.height = 4
                insertRect.x = 16
                insertRect.width = layerRow.width - 24
                insertRect.y = h.y + h.height / 2 - 2
            } else {
                insertRect.height = 4
                insertRect.x = 2
                insertRect.width = layerRow.width - 4
                insertRect.y = (drop.line === "top" ? h.y : h.y + h.height) - 2
            }
            target_model_item = h.modelItem
            insert_to = drop.mode
            insertRect.visible = true
        }

        onReleased: {
            if (!pressed)
                return
            layerRow.endDrag()
            var model = layerRow.modelItem
            if (model && dragObjectId !== 0 && model.objectId() === dragObjectId
                    && target_model_item) {
                if (insert_to === 1)
                    dataServer.insertBefore(model, target_model_item)
                else if (insert_to === 2)
                    dataServer.insertAfter(model, target_model_item)
                else if (insert_to === 3)
                    dataServer.insertTo(model, target_model_item)
            }
            target_model_item = null
            insert_to = 0
            dataServer.notifyDragFinished()
            layerRow.ListView.delayRemove = false
        }

        // The pointer was taken away (a window over the list): the drag ends, moving nothing.
        onCanceled: {
            if (!pressed)
                return
            layerRow.endDrag()
            target_model_item = null
            insert_to = 0
            dataServer.notifyDragFinished()
            layerRow.ListView.delayRemove = false
        }
    }

    Row {
        id: row
        objectName: "row"
        anchors.fill: parent
        anchors.leftMargin: layerRow.modelItem ? 17 * (layerRow.modelItem.level() - 1) : 0
        spacing: 4

        ExpanderButton {
            id: expanderButton
            objectName: "expanderButton"
            width: 20
            height: 40
            anchors.verticalCenter: parent.verticalCenter
            // The list answers with the item's new fold state, which comes back as isClosed.
            onClosed: layerRow.closed()
            onOpened: layerRow.opened()
        }

        LayerItem {
            id: layerItem
            objectName: "layerItem"
            width: 180
            height: 42
            state: "SECTION"
            modelItem: layerRow.modelItem
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
