import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// The editor of the continuity of one control code: the brightness band where the strokes
// break, as a black and a white knob or as a row of two fields, with the band's inversion and
// the break style. The document keeps the band's ends in their darkness form (255 less the value)
// with the lower-value end as the down limit, and the inversion as a flag of its own.
Item {
    id: continuityControl
    objectName: "continuityControl"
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

    // A limit from the document on the 0..255 scale: one that is no number or lies beyond the
    // scale puts its knob at a bound.
    function limit(id) {
        var v = dataProvider.getDoubleValue(codeControl, id)
        if (isNaN(v))
            return 255
        return Math.max(0, Math.min(255, v))
    }

    function fetchUpValue() {
        var inverted = dataProvider.getBoolValue(codeControl, DataProvider.ContinuityInverted)
        var down = limit(DataProvider.ContinuityDownLimit)
        var up = limit(DataProvider.ContinuityUpLimit)
        return inverted ? 255 - down : 255 - up
    }

    function fetchDownValue() {
        var inverted = dataProvider.getBoolValue(codeControl, DataProvider.ContinuityInverted)
        var down = limit(DataProvider.ContinuityDownLimit)
        var up = limit(DataProvider.ContinuityUpLimit)
        return inverted ? 255 - up : 255 - down
    }

    function doChangeEditMode() {
        if (!continuitySlider.enabled)
            return
        if (state == "SLIDER") {
            switching = true
            state = "ROW"
            switching = false
            continuityRow.fetchValues()
            height = 64
            itemHeightChanged()
        } else {
            state = "SLIDER"
            height = 32
            itemHeightChanged()
            continuityRow.applyValues()
        }
    }

    function colorOf(value) {
        if (value === undefined || value === null || value === "" || typeof value === "number")
            return "transparent"
        return value
    }

    function showEnabled() {
        continuityControl.opacity = continuitySlider.enabled ? 1 : 0.6
    }

    property bool switching: false
    Component.onCompleted: {
        showEnabled()
        // Started in the row by the view mode: the row shows fetched values, and the editor
        // has the row's height.
        if (state == "ROW" && dataProvider) {
            continuityRow.fetchValues()
            height = 64
        }
    }

    Connections {
        target: dataProvider
        function onValuesChanged() {
            continuitySlider.enabled = dataProvider.getBoolValue(codeControl,
                                                                 DataProvider.IsEnabled)
            continuitySlider.blackValue = fetchDownValue()
            continuitySlider.whiteValue = fetchUpValue()
            continuitySlider.rulerColor = colorOf(dataProvider.getVariantValue(codeControl,
                                                                               DataProvider.Color))
            // Every row field follows the document (an undo may have changed any of them)
            // unless the row holds edits not yet applied.
            if (!continuityRow.pending) {
                continuityRow.blackValue = fetchDownValue()
                continuityRow.whiteValue = fetchUpValue()
                continuityRow.inverted = dataProvider.getBoolValue(codeControl,
                                                                   DataProvider.ContinuityInverted)
                continuityRow.breakStyle = dataProvider.getIntValue(
                            codeControl, DataProvider.ContinuityBreakStyle)
            }
            selectionBox.selected = dataProvider.getBoolValue(codeControl,
                                                              DataProvider.SelectedPreview)
        }
        function onUnselectAllPreview() {
            if (continuityControl.ignoreEvents)
                return
            selectionBox.selected = false
        }
        // To the state of the new mode, through the view switch only when it differs, so an
        // editor already there stays and writes nothing.
        function onViewModeChanged() {
            if (getControlState() !== continuityControl.state)
                doChangeEditMode()
        }
    }

    SelectionBox {
        id: selectionBox
        objectName: "selectionBox"
        anchors.fill: parent
        selected: continuityControl.selected
        onSelectedChanged: {
            continuityControl.ignoreEvents = true
            dataProvider.setBoolValue(codeControl, DataProvider.SelectedPreview, selected)
            continuityControl.ignoreEvents = false
        }
        onChangeEditMode: continuityControl.doChangeEditMode()
    }

    ContinutySlider {
        id: continuitySlider
        objectName: "continuitySlider"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: continuityControl.verticalCenter
        blackValue: fetchDownValue()
        whiteValue: fetchUpValue()
        rulerColor: colorOf(dataProvider.getVariantValue(codeControl, DataProvider.Color))
        enabled: dataProvider.getBoolValue(codeControl, DataProvider.IsEnabled)

        onEnabledChanged: showEnabled()
        onOpacityChanged: visible = opacity != 0
        onEditingStarted: dataProvider.editStarted()
        // The inversion follows the order of the knobs; the limits keep down >= up.
        onEditingFinished: {
            var b = blackValue
            var w = whiteValue
            if (b <= w) {
                dataProvider.setBoolValue(codeControl, DataProvider.ContinuityInverted, false)
                dataProvider.setDoubleValue(codeControl, DataProvider.ContinuityDownLimit, 255 - b)
                dataProvider.setDoubleValue(codeControl, DataProvider.ContinuityUpLimit, 255 - w)
            } else {
                dataProvider.setBoolValue(codeControl, DataProvider.ContinuityInverted, true)
                dataProvider.setDoubleValue(codeControl, DataProvider.ContinuityDownLimit, 255 - w)
                dataProvider.setDoubleValue(codeControl, DataProvider.ContinuityUpLimit, 255 - b)
            }
            dataProvider.notifyValuesChanged()
            dataProvider.editFinished()
        }
    }

    ContinuityRow {
        id: continuityRow
        objectName: "continuityRow"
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
            blackValue = fetchDownValue()
            whiteValue = fetchUpValue()
            inverted = dataProvider.getBoolValue(codeControl, DataProvider.ContinuityInverted)
            breakStyle = dataProvider.getIntValue(codeControl, DataProvider.ContinuityBreakStyle)
            pending = false
        }

        function applyValues() {
            if (!valueChanged)
                return
            // Taken first: the provider may refresh the row from the document while it writes.
            var b = blackValue
            var w = whiteValue
            var flag = inverted
            var style = breakStyle
            pending = false
            var code = continuityControl.codeControl
            if (b <= w) {
                dataProvider.setDoubleValue(code, DataProvider.ContinuityDownLimit, 255 - b)
                dataProvider.setDoubleValue(code, DataProvider.ContinuityUpLimit, 255 - w)
            } else {
                dataProvider.setDoubleValue(code, DataProvider.ContinuityDownLimit, 255 - w)
                dataProvider.setDoubleValue(code, DataProvider.ContinuityUpLimit, 255 - b)
            }
            dataProvider.setBoolValue(code, DataProvider.ContinuityInverted, flag)
            dataProvider.setIntValue(code, DataProvider.ContinuityBreakStyle, style)
            dataProvider.notifyValuesChanged()
            dataProvider.editFinished()
        }

        onOpacityChanged: visible = opacity != 0
        onEditingStarted: dataProvider.editStarted()
        onEditingFinished: {
            valueChanged = true
            pending = true
        }
        onChangesApply: continuityControl.doChangeEditMode()
    }

    states: [
        State {
            name: "ROW"
            PropertyChanges { target: continuityRow; opacity: 1 }
            PropertyChanges { target: continuitySlider; opacity: 0 }
            // Built on the first visit and kept, with whatever was typed into it.
            PropertyChanges { target: continuityRow; needed: true; restoreEntryValues: false }
        },
        State {
            name: "SLIDER"
            PropertyChanges { target: continuityRow; opacity: 0 }
            PropertyChanges { target: continuitySlider; opacity: 1 }
        }
    ]

    transitions: Transition {
        NumberAnimation { properties: "opacity"; duration: 200; easing.type: Easing.InOutQuad }
    }
}
