import QtQuick 2.0
import com.solvenar.DataProvider 1.0
import com.solvenar.ModelItem 1.0

// The scrolling list of the layers dock: one row per entry of the server's row list, folded
// in place, with the keys that move the selection and fold rows.
Item {
    id: layerPanel
    objectName: "layerPanel"
    width: 200
    height: 362
    focus: true

    // Elements are overwritten in place, so the delegates of unchanged positions stay.
    function updateModel() {
        while (rootModel.count > dataServer.modelItemsCount())
            rootModel.remove(rootModel.count - 1)
        for (var i = 0; i < dataServer.modelItemsCount(); ++i) {
            var record = {
                level: dataServer.modelItemAtLevel(i),
                modelItem: dataServer.modelItemAt(i),
                visible: dataServer.modelItemAtIsShown(i)
            }
            if (i >= rootModel.count)
                rootModel.append(record)
            else
                rootModel.set(i, record)
        }
    }

    function goSelected() {
        for (var i = 0; i < rootModel.count; ++i) {
            var item = rootModel.get(i).modelItem
            if (!item || !item.isSelected())
                continue
            var opened = false
            for (var p = item.parentItem(); p; p = p.parentItem())
                opened = p.expand() || opened
            // Rows unfold through their delegates, and the list makes delegates only for rows
            // near the view: the rows are read again from the server, which knows them all.
            if (opened)
                updateModel()
            layersView.currentIndex = i
            return
        }
    }

    function hideChildrens(index, level) {
        for (var i = index + 1; i < rootModel.count; ++i) {
            if (rootModel.get(i).level <= level)
                break
            rootModel.setProperty(i, "visible", false)
        }
    }

    function showChildrens(index, level) {
        for (var i = index + 1; i < rootModel.count; ++i) {
            var l = rootModel.get(i).level
            if (l <= level)
                break
            if (l === level + 1)
                rootModel.setProperty(i, "visible", true)
        }
    }

    function findHoveredRow(x, y) {
        return layersView.itemAt(x, y)
    }

    Keys.onPressed: {
        if (dataServer.selectionCount() <= 0)
            return
        var row = layersView.currentItem
        var item = row ? row.modelItem : null
        var shift = (event.modifiers & Qt.ShiftModifier) !== 0
        switch (event.key) {
        case Qt.Key_Escape:
            dataServer.unselectAll()
            event.accepted = true
            break
        case Qt.Key_Down:
            if (item)
                dataServer.selectNext(item, shift)
            event.accepted = true
            break
        case Qt.Key_Up:
            if (item)
                dataServer.selectPrev(item, shift)
            event.accepted = true
            break
        case Qt.Key_Right:
            if (item)
                item.expand()
            event.accepted = true
            break
        case Qt.Key_Left:
            if (item) {
                item.close()
                updateModel()
                goSelected()
            }
            event.accepted = true
            break
        }
    }

    ListModel {
        id: rootModel
        objectName: "rootModel"
    }

    Connections {
        target: dataServer
        ignoreUnknownSignals: true
        function onModelInstalled() {
            rootModel.clear()
            layerPanel.updateModel()
        }
        function onModelChanged() {
            layerPanel.updateModel()
            layerPanel.goSelected()
        }
        function onSelectionChanged() { layerPanel.goSelected() }
    }

    ListView {
        id: layersView
        objectName: "layersView"
        anchors.fill: parent
        model: rootModel
        highlightFollowsCurrentItem: true
        boundsBehavior: Flickable.StopAtBounds

        delegate: LayerRow {
            modelItem: model.modelItem
            isClosed: model.modelItem ? model.modelItem.isClosed() : false
            state: model.visible ? "SHOWN" : "HIDDEN"
            itemIndex: index
            width: layersView.width
            onClosed: {
                if (!modelItem)
                    return
                modelItem.setClosed(true)
                layerPanel.hideChildrens(itemIndex, modelItem.level())
            }
            onOpened: {
                if (!modelItem)
                    return
                modelItem.setClosed(false)
                layerPanel.showChildrens(itemIndex, modelItem.level())
            }
        }
    }
}
