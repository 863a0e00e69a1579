import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// The editor of the line style of one control code: the terminal length and the smoothing of the
// thickness as two knobs, or, in the row, those two with the thickness curvature and the two
// cups.
Item {
    id: styleControl
    objectName: "styleControl"
    width: 200
    height: 32
    state: getControlState()

    property DataProvider dataProvider
    property variant codeControl
    property bool selected: false
    property bool ignoreEvents: false

    signal editingStarted()
    signal editingFinished()
    signal itemHeightChanged()

    function getControlState() {
        var mode = dataProvider ? dataProvider.getControlViewMode() : 0
        if (mode === 1)
            return "SLIDER"
        if (mode === 2)
            return "ROW"
        return "SLIDER"
    }

    function doChangeEditMode() {
        if (!styleSlider.enabled)
            return
        if (state == "SLIDER") {
            switching = true
            state = "ROW"
            switching = false
            height = 64
            styleRow.fetchValues()
            itemHeightChanged()
        } else {
            switching = true
            state = "SLIDER"
            switching = false
            height = 32
            itemHeightChanged()
            styleRow.applyValues()
        }
    }

    function colorOf(value) {
        if (value === undefined || value === null || value === "" || typeof value === "number")
            return "transparent"
        return value
    }

    // The bound of the terminal length; the provider answers the setting or its default.
    function terminalMax() {
        var v = dataProvider.getDoubleValue(codeControl, DataProvider.TerminalNodesMax)
        return isFinite(v) && v > 0 ? v : 5
    }

    function showEnabled() {
        styleControl.opacity = styleSlider.enabled ? 1 : 0.6
    }

    // The row is filled whenever it comes on show, also when the editor starts in it or the view
    // mode moves it there, so an apply never writes unfilled fields; the height follows the view
    // on that path too, so the row is never cut off.
    property bool switching: false
    onStateChanged: {
        if (switching || !dataProvider)
            return
        if (state == "ROW")
            styleRow.fetchValues()
        var h = state == "ROW" ? 64 : 32
        if (height !== h) {
            height = h
            itemHeightChanged()
        }
    }
    Component.onCompleted: {
        showEnabled()
        if (state == "ROW" && dataProvider) {
            styleRow.fetchValues()
            height = 64
        }
    }

    Connections {
        target: dataProvider
        function onValuesChanged() {
            var code = styleControl.codeControl
            selectionBox.selected = dataProvider.getBoolValue(code, DataProvider.SelectedPreview)
            // The objects may have been locked or unlocked meanwhile.
            styleSlider.enabled = dataProvider.getBoolValue(code, DataProvider.IsEnabled)
            styleSlider.terminalNodes = dataProvider.getDoubleValue(code, DataProvider.TerminalNodes)
            styleSlider.smoothThickness = dataProvider.getIntValue(code,
                                                                   DataProvider.SmoothThickness)
            styleSlider.rulerColor = colorOf(dataProvider.getVariantValue(code, DataProvider.Color))
            // Edits typed but not applied yet stay.
            if (!styleRow.pending)
                styleRow.fill()
        }
        function onUnselectAllPreview() {
            if (styleControl.ignoreEvents)
                return
            selectionBox.selected = false
        }
        function onViewModeChanged() {
            styleControl.state = getControlState()
        }
    }

    SelectionBox {
        id: selectionBox
        objectName: "selectionBox"
        anchors.fill: parent
        selected: styleControl.selected
        onSelectedChanged: {
            styleControl.ignoreEvents = true
            dataProvider.setBoolValue(codeControl, DataProvider.SelectedPreview, selected)
            styleControl.ignoreEvents = false
        }
        onChangeEditMode: styleControl.doChangeEditMode()
    }

    StyleSlider {
        id: styleSlider
        objectName: "styleSlider"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        terminalNodes: dataProvider.getDoubleValue(codeControl, DataProvider.TerminalNodes)
        maxValue: terminalMax()
        smoothThickness: dataProvider.getIntValue(codeControl, DataProvider.SmoothThickness)
        rulerColor: colorOf(dataProvider.getVariantValue(codeControl, DataProvider.Color))
        enabled: dataProvider.getBoolValue(codeControl, DataProvider.IsEnabled)

        onEnabledChanged: showEnabled()
        onOpacityChanged: visible = opacity != 0
        onEditingStarted: dataProvider.editStarted()
        // Both values are written whichever knob moved, as one step of the history; taken
        // first, since the provider may refresh the editors from the document while it writes.
        onEditingFinished: {
            var terminal = terminalNodes
            var smooth = smoothThickness
            dataProvider.beginStep(DataProvider.TerminalNodes)
            dataProvider.setDoubleValue(codeControl, DataProvider.TerminalNodes, terminal)
            dataProvider.setIntValue(codeControl, DataProvider.SmoothThickness, smooth)
            dataProvider.endStep()
            dataProvider.notifyValuesChanged()
            dataProvider.editFinished()
        }
    }

    StyleRow {
        id: styleRow
        objectName: "styleRow"
        anchors.horizontalCenter: styleControl.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 3
        anchors.right: parent.right
        anchors.rightMargin: 0
        terminalNodesMax: terminalMax()

        property bool valueChanged: false
        // Edits finished in the row and not applied yet.
        property bool pending: false

        function fill() {
            var code = styleControl.codeControl
            terminalNodes = dataProvider.getDoubleValue(code, DataProvider.TerminalNodes)
            smoothThickness = dataProvider.getIntValue(code, DataProvider.SmoothThickness)
            thicknessCurvature = dataProvider.getIntValue(code, DataProvider.ThicknessCurvature)
            curveCup = dataProvider.getIntValue(code, DataProvider.CurveCup)
            thickCup = dataProvider.getIntValue(code, DataProvider.ThickCup)
            rulerColor = colorOf(dataProvider.getVariantValue(code, DataProvider.Color))
        }

        function fetchValues() {
            fill()
            pending = false
        }

        function applyValues() {
            if (!valueChanged)
                return
            // Taken first: the provider may refresh the row from the document while it writes.
            var values = [terminalNodes, smoothThickness, thicknessCurvature, curveCup, thickCup]
            pending = false
            var code = styleControl.codeControl
            // One apply is one step of the history.
            dataProvider.beginStep(DataProvider.TerminalNodes)
            dataProvider.setDoubleValue(code, DataProvider.TerminalNodes, values[0])
            dataProvider.setIntValue(code, DataProvider.SmoothThickness, values[1])
            dataProvider.setIntValue(code, DataProvider.ThicknessCurvature, values[2])
            dataProvider.setIntValue(code, DataProvider.CurveCup, values[3])
            dataProvider.setIntValue(code, DataProvider.ThickCup, values[4])
            dataProvider.endStep()
            dataProvider.notifyValuesChanged()
            dataProvider.editFinished()
        }

        onOpacityChanged: visible = opacity != 0
        onEditingStarted: dataProvider.editStarted()
        onEditingFinished: {
            valueChanged = true
            pending = true
        }
        onChangesApply: styleControl.doChangeEditMode()
    }

    states: [
        State {
            name: "SLIDER"
            PropertyChanges { target: styleRow; opacity: 0 }
            PropertyChanges { target: styleSlider; opacity: 1 }
        },
        State {
            name: "ROW"
            PropertyChanges { target: styleRow; opacity: 1 }
            PropertyChanges { target: styleSlider; opacity: 0 }
            // Built on the first visit and kept, with whatever was typed into it.
            PropertyChanges { target: styleRow; needed: true; restoreEntryValues: false }
        }
    ]

    transitions: Transition {
        NumberAnimation { properties: "opacity"; duration: 200; easing.type: Easing.InOutQuad }
    }
}
