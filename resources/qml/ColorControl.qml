import QtQuick 2.0
import com.solvenar.DataProvider 1.0
import com.solvenar.DataServer 1.0

// The editor of the strokes' colour of one control code: black, white or a colour chosen in the
// colour dialog, as three circles in either view.
Item {
    id: colorControl
    objectName: "colorControl"
    width: 200
    height: 32
    state: getControlState()

    property DataProvider dataProvider
    property variant codeControl
    property bool selected: false
    property bool ignoreEvents: false

    signal editingStarted()
    signal editingFinished()

    function getControlState() {
        var mode = dataProvider ? dataProvider.getControlViewMode() : 0
        if (mode === 1)
            return "SLIDER"
        if (mode === 2)
            return "ROW"
        return "SLIDER"
    }

    function colorOf(value) {
        if (value === undefined || value === null || value === "" || typeof value === "number")
            return "black"
        return value
    }

    function showEnabled() {
        colorControl.opacity = colorSlider.enabled ? 1 : 0.6
    }

    // A click on a circle of either view. The colour dialog is modal, and while it runs a
    // render may end or a selection arrive and the dock rebuild its editors: it is therefore run
    // from the event loop, not from within this click's handlers, which may not be destroyed
    // while they run, and everything used around it is taken first. The provider outlives its
    // editors and gathers the objects of the code at the call.
    function editColor(mode, strip) {
        var provider = dataProvider
        var code = codeControl
        if (mode !== 2) {
            provider.setIntValue(code, DataProvider.ColorMode, mode)
            provider.notifyValuesChanged()
            provider.editFinished()
            return
        }
        var p = strip.mapToItem(null, 0, 0)
        var panel = DataServer.PropertiesPanel
        Qt.callLater(function () {
            provider.changeColors(code, panel, p.x, p.y)
            provider.notifyValuesChanged()
            provider.editFinished()
        })
    }

    Connections {
        target: dataProvider
        function onValuesChanged() {
            var code = colorControl.codeControl
            var color = colorOf(dataProvider.getVariantValue(code, DataProvider.Color))
            var mode = dataProvider.getIntValue(code, DataProvider.ColorMode)
            // The objects may have been locked or unlocked meanwhile.
            colorSlider.enabled = dataProvider.getBoolValue(code, DataProvider.IsEnabled)
            colorSlider.colorTemplate = color
            colorSlider.colorMode = mode
            colorRow.colorTemplate = color
            colorRow.colorMode = mode
            selectionBox.selected = dataProvider.getBoolValue(code, DataProvider.SelectedPreview)
        }
        function onUnselectAllPreview() {
            if (colorControl.ignoreEvents)
                return
            selectionBox.selected = false
        }
        function onViewModeChanged() {
            colorControl.state = getControlState()
        }
    }

    Component.onCompleted: showEnabled()

    SelectionBox {
        id: selectionBox
        objectName: "selectionBox"
        anchors.fill: parent
        selected: colorControl.selected
        onSelectedChanged: {
            colorControl.ignoreEvents = true
            dataProvider.setBoolValue(codeControl, DataProvider.SelectedPreview, selected)
            colorControl.ignoreEvents = false
        }
        onChangeEditMode: {}
    }

    ColorSlider {
        id: colorSlider
        objectName: "colorSlider"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        colorTemplate: colorOf(dataProvider.getVariantValue(codeControl, DataProvider.Color))
        colorMode: dataProvider.getIntValue(codeControl, DataProvider.ColorMode)
        enabled: dataProvider.getBoolValue(codeControl, DataProvider.IsEnabled)

        onEnabledChanged: showEnabled()
        onOpacityChanged: visible = opacity != 0
        onEditingStarted: dataProvider.editStarted()
        onEditingFinished: colorControl.editColor(colorSlider.colorMode, colorSlider)
    }

    ColorRow {
        id: colorRow
        objectName: "colorRow"
        anchors.top: parent.top
        anchors.topMargin: 3
        anchors.horizontalCenter: colorControl.horizontalCenter
        colorTemplate: colorOf(dataProvider.getVariantValue(codeControl, DataProvider.Color))
        colorMode: dataProvider.getIntValue(codeControl, DataProvider.ColorMode)
        // The row's circles are as locked as the slider's.
        enabled: colorSlider.enabled

        property bool valueChanged: false

        // The row writes at each click, as the slider does: there is nothing left to fetch or
        // apply.
        function fetchValues() {}
        function applyValues() {}

        onOpacityChanged: visible = opacity != 0
        onEditingStarted: dataProvider.editStarted()
        onEditingFinished: colorControl.editColor(colorRow.colorMode, colorRow.strip)
    }

    states: [
        State {
            name: "ROW"
            PropertyChanges { target: colorRow; opacity: 1 }
            PropertyChanges { target: colorSlider; opacity: 0 }
            // Built on the first visit and kept, with whatever was typed into it.
            PropertyChanges { target: colorRow; needed: true; restoreEntryValues: false }
        },
        State {
            name: "SLIDER"
            PropertyChanges { target: colorRow; opacity: 0 }
            PropertyChanges { target: colorSlider; opacity: 1 }
        }
    ]

    transitions: Transition {
        NumberAnimation { properties: "opacity"; duration: 200; easing.type: Easing.InOutQuad }
    }
}
