import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// The editor of the line thickness of one control code: the full and the base thickness of the
// strokes and the direction in which they thicken, as a slider or as a row of fields.
Item {
    id: thicknessControl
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
        if (!thicknessSlider.enabled)
            return
        if (state == "SLIDER") {
            switching = true
            state = "ROW"
            switching = false
            height = 32
            thicknessRow.fetchValues()
            itemHeightChanged()
        } else {
            state = "SLIDER"
            height = 32
            thicknessRow.applyValues()
            itemHeightChanged()
        }
    }

    // The provider's colour is empty for a code without objects; the ruler then paints nothing.
    function colorOf(value) {
        return value === undefined || value === null ? "transparent" : value
    }

    function showEnabled() {
        thicknessControl.opacity = thicknessSlider.enabled ? 1 : 0.6
    }

    // The row shows only fetched values: it is filled whenever it comes on show, also when the
    // editor starts in it or the view mode moves it there, so an apply never writes unfilled
    // fields.
    property bool switching: false
    onStateChanged: {
        if (state == "ROW" && !switching && dataProvider)
            thicknessRow.fetchValues()
    }
    Component.onCompleted: {
        showEnabled()
        if (state == "ROW" && dataProvider)
            thicknessRow.fetchValues()
    }

    Connections {
        target: dataProvider
        function onValuesChanged() {
            selectionBox.selected = dataProvider.getBoolValue(codeControl,
                                                              DataProvider.SelectedPreview)
            thicknessSlider.thickValue = dataProvider.getDoubleValue(codeControl,
                                                                     DataProvider.Thickness)
            thicknessSlider.baseValue = dataProvider.getDoubleValue(codeControl,
                                                                    DataProvider.BaseThickness)
            thicknessSlider.rulerColor = colorOf(dataProvider.getVariantValue(codeControl,
                                                                              DataProvider.Color))
            thicknessSlider.inverted = dataProvider.getBoolValue(codeControl,
                                                                 DataProvider.ThicknessInverted)
        }
        function onUnselectAllPreview() {
            if (thicknessControl.ignoreEvents)
                return
            selectionBox.selected = false
        }
        function onViewModeChanged() {
            thicknessControl.state = getControlState()
        }
    }

    SelectionBox {
        id: selectionBox
        objectName: "selectionBox"
        anchors.fill: parent
        selected: thicknessControl.selected
        onSelectedChanged: {
            thicknessControl.ignoreEvents = true
            dataProvider.setBoolValue(codeControl, DataProvider.SelectedPreview, selected)
            thicknessControl.ignoreEvents = false
        }
        onChangeEditMode: thicknessControl.doChangeEditMode()
    }

    ThicknessSlider {
        id: thicknessSlider
        objectName: "thicknessSlider"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        minValue: dataProvider.getDoubleValue(codeControl, DataProvider.ThicknessMinValue)
        maxValue: dataProvider.getDoubleValue(codeControl, DataProvider.ThicknessMaxValue)
        thickValue: dataProvider.getDoubleValue(codeControl, DataProvider.Thickness)
        baseValue: dataProvider.getDoubleValue(codeControl, DataProvider.BaseThickness)
        rulerColor: colorOf(dataProvider.getVariantValue(codeControl, DataProvider.Color))
        inverted: dataProvider.getBoolValue(codeControl, DataProvider.ThicknessInverted)
        enabled: dataProvider.getBoolValue(codeControl, DataProvider.IsEnabled)

        onEnabledChanged: showEnabled()
        onOpacityChanged: visible = opacity != 0
        onEditingStarted: dataProvider.editStarted()
        // One drag is one step of the history: it writes the knobs it moved, both in one step
        // when the thickness pushed the base along.
        onEditingFinished: {
            var thickMoved =
                thickValue !== dataProvider.getDoubleValue(codeControl, DataProvider.Thickness)
            var baseMoved =
                baseValue !== dataProvider.getDoubleValue(codeControl, DataProvider.BaseThickness)
            if (thickMoved && baseMoved)
                dataProvider.beginStep(DataProvider.Thickness)
            if (thickMoved)
                dataProvider.setDoubleValue(codeControl, DataProvider.Thickness, thickValue)
            if (baseMoved)
                dataProvider.setDoubleValue(codeControl, DataProvider.BaseThickness, baseValue)
            if (thickMoved && baseMoved)
                dataProvider.endStep()
            dataProvider.notifyValuesChanged()
            dataProvider.editFinished()
        }
    }

    ThicknessRow {
        id: thicknessRow
        objectName: "thicknessRow"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 0
        anchors.rightMargin: 0

        property bool valueChanged: false

        function fetchValues() {
            rulerColor = colorOf(dataProvider.getVariantValue(codeControl, DataProvider.Color))
            inverted = dataProvider.getBoolValue(codeControl, DataProvider.ThicknessInverted)
            thickValue = dataProvider.getDoubleValue(codeControl, DataProvider.Thickness)
            baseValue = dataProvider.getDoubleValue(codeControl, DataProvider.BaseThickness)
            thickMinValue = dataProvider.getDoubleValue(codeControl, DataProvider.ThicknessMinValue)
            thickMaxValue = dataProvider.getDoubleValue(codeControl, DataProvider.ThicknessMaxValue)
            baseMinValue = dataProvider.getDoubleValue(codeControl, DataProvider.ThicknessMinValue)
            baseMaxValue = dataProvider.getDoubleValue(codeControl, DataProvider.ThicknessMaxValue)
        }

        function applyValues() {
            if (!valueChanged)
                return
            dataProvider.beginStep(DataProvider.Thickness)
            dataProvider.setDoubleValue(codeControl, DataProvider.Thickness, thickValue)
            dataProvider.setDoubleValue(codeControl, DataProvider.BaseThickness, baseValue)
            dataProvider.setBoolValue(codeControl, DataProvider.ThicknessInverted, inverted)
            dataProvider.endStep()
            dataProvider.notifyValuesChanged()
            dataProvider.editFinished()
        }

        onEditingStarted: dataProvider.editStarted()
        onEditingFinished: valueChanged = true
        onChangesApply: thicknessControl.doChangeEditMode()
        onOpacityChanged: visible = opacity != 0
    }

    states: [
        State {
            name: "ROW"
            PropertyChanges { target: thicknessRow; opacity: 1 }
            PropertyChanges { target: thicknessSlider; opacity: 0 }
            // Built on the first visit and kept, with whatever was typed into it.
            PropertyChanges { target: thicknessRow; needed: true; restoreEntryValues: false }
        },
        State {
            name: "SLIDER"
            PropertyChanges { target: thicknessRow; opacity: 0 }
            PropertyChanges { target: thicknessSlider; opacity: 1 }
        }
    ]

    transitions: Transition {
        NumberAnimation { properties: "opacity"; duration: 200; easing.type: Easing.InOutQuad }
    }
}
