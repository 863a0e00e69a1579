import QtQuick 2.0
import com.solvenar.DataProvider 1.0
import com.solvenar.ModelItem 1.0

// The scrolling list of the layers dock: one row per row of the server's list that is not under
// a closed branch. The server keeps that list (`dataServer.shownRows`) in step with folds and
// model changes, so the view makes delegates only for rows that can be seen.
Item {
    id: layerPanel
    objectName: "layerPanel"
    width: 200
    height: 362
    focus: true

    // Makes the first selected row current, opening the branches above it; the view scrolls
    // to it.
    function goSelected() {
        var row = dataServer.revealFirstSelected()
        if (row >= 0)
            layersView.currentIndex = row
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
                goSelected()
            }
            event.accepted = true
            break
        }
    }

    Connections {
        target: dataServer
        ignoreUnknownSignals: true
        function onModelChanged() { layerPanel.goSelected() }
        function onSelectionChanged() { layerPanel.goSelected() }
    }

    ListView {
        id: layersView
        objectName: "layersView"
        anchors.fill: parent
        model: dataServer.shownRows
        highlightFollowsCurrentItem: true
        boundsBehavior: Flickable.StopAtBounds

        // The server takes the rows of a folded branch out of the list and puts them back.
        delegate: LayerRow {
            modelItem: model.modelItem
            isClosed: model.closed
            itemIndex: index
            width: layersView.width
            onClosed: {
                if (modelItem)
                    modelItem.setClosed(true)
            }
            onOpened: {
                if (modelItem)
                    modelItem.setClosed(false)
            }
        }
    }
}
