import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// The editor of the dashes of one control code. The slider switches dashes on and off with its
// knob (the right end is off) and sets the threshold; the row edits the threshold, the dash and
// gap lengths and the dash order.
Item {
    id: dashesControl
    objectName: "dashesControl"
    width: 200
    height: 32
    state: getControlState()
    // Locked objects dim the editor and take no writes.
    opacity: locked ? 0.6 : 1

    property DataProvider dataProvider
    property variant codeControl
    property bool selected: false
    property bool ignoreEvents: false
    // Re-read at every refresh: the objects may be locked or unlocked meanwhile.
    property bool locked: !dataProvider.getBoolValue(codeControl, DataProvider.IsEnabled)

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
        if (!dashesSlider.enabled || locked)
            return
        if (state == "SLIDER") {
            switching = true
            state = "ROW"
            switching = false
            height = 64
            dashesRow.fetchValues()
            itemHeightChanged()
        } else {
            state = "SLIDER"
            height = 32
            itemHeightChanged()
            dashesRow.applyValues()
        }
    }

    // The provider answers a code without objects with an empty value: the ruler then paints
    // nothing.
    function colorOf(value) {
        if (value === undefined || value === null || value === "" || typeof value === "number")
            return "transparent"
        return value
    }

    // The row is filled whenever it comes on show, also when the editor starts in it or the view
    // mode moves it there, so an apply never writes unfilled fields.
    property bool switching: false
    onStateChanged: {
        if (state == "ROW" && !switching && dataProvider)
            dashesRow.fetchValues()
    }
    Component.onCompleted: {
        if (state == "ROW" && dataProvider)
            dashesRow.fetchValues()
    }

    Connections {
        target: dataProvider
        function onValuesChanged() {
            var code = dashesControl.codeControl
            selectionBox.selected = dataProvider.getBoolValue(code, DataProvider.SelectedPreview)
            dashesControl.locked = !dataProvider.getBoolValue(code, DataProvider.IsEnabled)
            dashesSlider.enabled = dataProvider.getBoolValue(code, DataProvider.DashEnabled)
            dashesSlider.inverted = dataProvider.getBoolValue(code, DataProvider.DashInverted)
            dashesSlider.rulerColor = colorOf(dataProvider.getVariantValue(code, DataProvider.Color))
            dashesSlider.treshold = dataProvider.getIntValue(code, DataProvider.DashTreshold)
            dashesRow.enabled = dataProvider.getBoolValue(code, DataProvider.DashEnabled)
                    && !dashesControl.locked
            // Edits typed but not applied yet stay; otherwise the row shows what the document
            // holds now (an undo may have changed any of it).
            if (dashesRow.pending)
                return
            dashesRow.treshold = dataProvider.getIntValue(code, DataProvider.DashTreshold)
            dashesRow.dashMax = dataProvider.getDoubleValue(code, DataProvider.DashMax)
            dashesRow.dashMin = dataProvider.getDoubleValue(code, DataProvider.DashMin)
            dashesRow.spaceMax = dataProvider.getDoubleValue(code, DataProvider.DashSpaceMax)
            dashesRow.spaceMin = dataProvider.getDoubleValue(code, DataProvider.DashSpaceMin)
            dashesRow.inverted = dataProvider.getBoolValue(code, DataProvider.DashInverted)
        }
        function onUnselectAllPreview() {
            if (dashesControl.ignoreEvents)
                return
            selectionBox.selected = false
        }
        function onViewModeChanged() {
            dashesControl.state = getControlState()
        }
    }

    SelectionBox {
        id: selectionBox
        objectName: "selectionBox"
        anchors.fill: parent
        onSelectedChanged: {
            dashesControl.ignoreEvents = true
            dataProvider.setBoolValue(codeControl, DataProvider.SelectedPreview, selected)
            dashesControl.ignoreEvents = false
        }
        onChangeEditMode: dashesControl.doChangeEditMode()
    }

    DashesSlider {
        id: dashesSlider
        objectName: "dashesSlider"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        enabled: dataProvider.getBoolValue(codeControl, DataProvider.DashEnabled)
                 && dataProvider.getBoolValue(codeControl, DataProvider.IsEnabled)
        treshold: dataProvider.getIntValue(codeControl, DataProvider.DashTreshold)
        inverted: dataProvider.getBoolValue(codeControl, DataProvider.DashInverted)
        rulerColor: colorOf(dataProvider.getVariantValue(codeControl, DataProvider.Color))

        onOpacityChanged: visible = opacity != 0
        onEditingStarted: dataProvider.editStarted()
        // The threshold is written only while dashes are on; the switch is written every time,
        // straight into the templates. The values are taken first: the provider may refresh the
        // editors from the document while it writes.
        onEditingFinished: {
            if (dashesControl.locked)
                return
            var on = enabled
            var threshold = treshold
            if (on)
                dataProvider.setIntValue(codeControl, DataProvider.DashTreshold, threshold)
            dataProvider.setBoolValue(codeControl, DataProvider.DashEnabled, on)
            dataProvider.notifyValuesChanged()
            dataProvider.editFinished()
        }
    }

    DashesRow {
        id: dashesRow
        objectName: "dashesRow"
        anchors.top: parent.top
        anchors.topMargin: 3
        anchors.left: parent.left
        anchors.leftMargin: 0
        anchors.right: parent.right
        anchors.rightMargin: 0

        property bool valueChanged: false
        // Edits finished in the row and not applied yet.
        property bool pending: false

        function fetchValues() {
            var code = dashesControl.codeControl
            enabled = dataProvider.getBoolValue(code, DataProvider.DashEnabled)
                    && !dashesControl.locked
            treshold = dataProvider.getIntValue(code, DataProvider.DashTreshold)
            dashMax = dataProvider.getDoubleValue(code, DataProvider.DashMax)
            dashMin = dataProvider.getDoubleValue(code, DataProvider.DashMin)
            spaceMax = dataProvider.getDoubleValue(code, DataProvider.DashSpaceMax)
            spaceMin = dataProvider.getDoubleValue(code, DataProvider.DashSpaceMin)
            inverted = dataProvider.getBoolValue(code, DataProvider.DashInverted)
            edgedDashes = dataProvider.getBoolValue(code, DataProvider.EdgedDashesTemplate)
            pending = false
        }

        function applyValues() {
            if (!valueChanged || dashesControl.locked)
                return
            // Taken first: the provider may refresh the row from the document while it writes.
            var values = [treshold, dashMax, dashMin, spaceMax, spaceMin, inverted]
            pending = false
            var code = dashesControl.codeControl
            dataProvider.setIntValue(code, DataProvider.DashTreshold, values[0])
            dataProvider.setDoubleValue(code, DataProvider.DashMax, values[1])
            dataProvider.setDoubleValue(code, DataProvider.DashMin, values[2])
            dataProvider.setDoubleValue(code, DataProvider.DashSpaceMax, values[3])
            dataProvider.setDoubleValue(code, DataProvider.DashSpaceMin, values[4])
            dataProvider.setBoolValue(code, DataProvider.DashInverted, values[5])
            dataProvider.notifyValuesChanged()
            dataProvider.editFinished()
        }

        onOpacityChanged: visible = opacity != 0
        onEditingStarted: dataProvider.editStarted()
        onEditingFinished: {
            valueChanged = true
            pending = true
        }
        onChangesApply: dashesControl.doChangeEditMode()
    }

    states: [
        State {
            name: "SLIDER"
            PropertyChanges { target: dashesRow; opacity: 0 }
            PropertyChanges { target: dashesSlider; opacity: 1 }
        },
        State {
            name: "ROW"
            PropertyChanges { target: dashesRow; opacity: 1 }
            PropertyChanges { target: dashesSlider; opacity: 0 }
            // Built on the first visit and kept, with whatever was typed into it.
            PropertyChanges { target: dashesRow; needed: true; restoreEntryValues: false }
        }
    ]

    transitions: Transition {
        NumberAnimation { properties: "opacity"; duration: 200; easing.type: Easing.InOutQuad }
    }
}
