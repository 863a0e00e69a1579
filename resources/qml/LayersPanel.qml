import QtQuick 2.2
import QtQuick.Controls 1.1
import QtQuick.Controls.Styles 1.1
import com.solvenar.ModelItem 1.0
import com.solvenar.DataProvider 1.0
import com.solvenar.DataServer 1.0

// The root of the layers dock: the rows of the layer tree over the bar of action buttons, which
// follow what is selected.
Item {
    id: layersPanel
    objectName: "layersPanel"
    width: 200
    height: 360
    state: "SHOWED"

    function updateControls() {
        var count = dataServer.selectionCount()
        addLayer.setEnabled(true)
        addTmpl.setEnabled(false)
        removeSelected.setEnabled(count > 0)
        pinSelected.setEnabled(false)
        lockSelected.setEnabled(count > 0)
        cloneTmpl.setEnabled(true)
        if (count !== 1) {
            addLayer.visible = true
            pinSelected.visible = false
            layerMask.visible = false
            cloneTmpl.visible = false
            fusionOfTemplates.visible = false
            return
        }
        var item = dataServer.selectedItemAt(0)
        if (!item)
            return
        if (item.isSection()) {
            pinSelected.setEnabled(false)
            pinSelected.checked = false
            lockSelected.setEnabled(true)
            lockSelected.checked = item.isLocked()
            fusionOfTemplates.setEnabled(true)
            fusionOfTemplates.visible = true
            fusionOfTemplates.checked = item.isFusionOfTemplates()
            addLayer.visible = true
            addTmpl.visible = false
            pinSelected.visible = false
            layerMask.checked = item.isMaskTransparent()
            layerMask.visible = true
            layerMask.setEnabled(true)
            cloneTmpl.visible = false
        } else if (item.isFreemesh()) {
            addTmpl.setEnabled(true)
            pinSelected.setEnabled(true)
            pinSelected.checked = item.isPinnedMask()
            lockSelected.setEnabled(true)
            lockSelected.checked = item.isLocked()
            addLayer.visible = false
            addTmpl.visible = true
            fusionOfTemplates.visible = false
            pinSelected.visible = true
            layerMask.visible = true
            layerMask.checked = item.isMaskTransparent()
            layerMask.setEnabled(true)
            cloneTmpl.visible = false
        } else if (item.isTemplate()) {
            addTmpl.setEnabled(true)
            pinSelected.setEnabled(false)
            pinSelected.checked = false
            lockSelected.setEnabled(true)
            lockSelected.checked = item.isLocked()
            addLayer.visible = true
            addTmpl.visible = true
            fusionOfTemplates.visible = false
            pinSelected.visible = false
            layerMask.visible = false
            cloneTmpl.visible = true
            cloneTmpl.setEnabled(!item.isCloneStrokes())
        }
    }

    Connections {
        target: dataServer
        ignoreUnknownSignals: true
        function onHideLayers() { layersPanel.state = "HIDDEN" }
        function onShowLayers() { layersPanel.state = "SHOWED" }
        function onSelectionChanged() { layersPanel.updateControls() }
        function onUpdateUIRequest() { layersPanel.updateControls() }
    }

    Rectangle {
        id: contentRect
        objectName: "contentRect"
        anchors.fill: parent
        color: "#434650"
        focus: false

        ModelItemsPanel {
            id: modelItemsPanel
            objectName: "modelItemsPanel"
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: 40
        }

        Rectangle {
            id: row
            objectName: "buttonBar"
            color: "#3a3d48"
            height: 40
            y: 321
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 0
            anchors.rightMargin: 0
            anchors.bottomMargin: 0
            focus: false

            Row {
                id: buttonsRow
                objectName: "buttonsRow"
                anchors.fill: parent
                anchors.topMargin: 2
                anchors.leftMargin: 8
                spacing: 2
                focus: false

                ActionButton {
                    id: addLayer
                    objectName: "addLayer"
                    anchors.verticalCenter: parent.verticalCenter
                    focus: false
                    toolTipText: "New Layer"
                    iconSource: "images/soda/add_layer.png"
                    iconDisabled: "images/soda/add_layer_dsbl.png"
                    onClicked: dataServer.doAction(DataServer.AddLayer)
                }
                ActionButton {
                    id: fusionOfTemplates
                    objectName: "fusionOfTemplates"
                    anchors.verticalCenter: parent.verticalCenter
                    focus: false
                    checkable: true
                    toolTipText: "Fusion Templates"
                    iconSource: "images/soda/level_painting.png"
                    iconDisabled: "images/soda/level_painting_dsbl.png"
                    onClicked: dataServer.doAction(DataServer.FusionOfTemplates,
                                                   fusionOfTemplates.checked)
                }
                ActionButton {
                    id: addTmpl
                    objectName: "addTmpl"
                    anchors.verticalCenter: parent.verticalCenter
                    focus: false
                    toolTipText: "Add Template"
                    iconSource: "images/soda/add_tmpl.png"
                    iconDisabled: "images/soda/add_tmpl_dsbl.png"
                    onClicked: dataServer.doAction(DataServer.AddTmpl)
                }
                ActionButton {
                    id: pinSelected
                    objectName: "pinSelected"
                    anchors.verticalCenter: parent.verticalCenter
                    focus: false
                    checkable: true
                    toolTipText: "Pin Mask"
                    iconSource: "images/soda/pin.png"
                    iconDisabled: "images/soda/pin_dsbl.png"
                    onClicked: dataServer.doAction(DataServer.PinSelected, pinSelected.checked)
                }
                ActionButton {
                    id: layerMask
                    objectName: "layerMask"
                    anchors.verticalCenter: parent.verticalCenter
                    focus: false
                    checkable: true
                    toolTipText: "Local Mask"
                    iconSource: "images/soda/section_mask.png"
                    iconDisabled: "images/soda/section_mask.png"
                    onClicked: dataServer.doAction(DataServer.MaskTransparent, layerMask.checked)
                }
                ActionButton {
                    id: cloneTmpl
                    objectName: "cloneTmpl"
                    anchors.verticalCenter: parent.verticalCenter
                    focus: false
                    toolTipText: "Clone Template"
                    iconSource: "images/soda/button_clone_tmpl.png"
                    onClicked: dataServer.doAction(DataServer.CloneStrokes)
                }
                ActionButton {
                    id: lockSelected
                    objectName: "lockSelected"
                    anchors.verticalCenter: parent.verticalCenter
                    focus: false
                    checkable: true
                    toolTipText: "Lock Selected"
                    iconSource: "images/soda/lock.png"
                    iconDisabled: "images/soda/lock_dsbl.png"
                    onClicked: dataServer.doAction(DataServer.LockSelected, lockSelected.checked)
                }
                ActionButton {
                    id: removeSelected
                    objectName: "removeSelected"
                    anchors.verticalCenter: parent.verticalCenter
                    focus: false
                    toolTipText: "Remove"
                    iconSource: "images/soda/remove.png"
                    iconDisabled: "images/soda/remove_dsbl.png"
                    onClicked: dataServer.doAction(DataServer.RemoveSelected)
                }
            }
        }
    }

    states: [
        State {
            name: "DUSKY"
            PropertyChanges { target: contentRect; opacity: 0.2 }
        },
        State {
            name: "HIDDEN"
            PropertyChanges { target: contentRect; opacity: 0.0 }
        },
        State {
            name: "SHOWED"
            PropertyChanges { target: contentRect; opacity: 1.0 }
        }
    ]
    transitions: Transition {
        NumberAnimation { property: "opacity"; duration: 100; easing.type: Easing.InOutQuad }
    }
}
