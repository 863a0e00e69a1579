import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// The editor of the mask of one control code: the mask opacity and tolerance of the strokes
// groups that hold its templates, as a slider with two knobs or as a row of two fields. The
// editor is 32 high in both views.
Item {
    id: maskControl
    objectName: "maskControl"
    width: 302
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
        if (!maskSlider.enabled)
            return
        if (state == "SLIDER") {
            switching = true
            state = "ROW"
            switching = false
            height = 32
            maskRow.fetchValues()
            itemHeightChanged()
        } else {
            state = "SLIDER"
            height = 32
            itemHeightChanged()
            maskRow.applyValues()
        }
    }

    function showEnabled() {
        maskControl.opacity = maskSlider.enabled ? 1 : 0.6
    }

    // The row is filled whenever it comes on show, also when the editor starts in it or the view
    // mode moves it there, so an apply never writes unfilled fields.
    property bool switching: false
    onStateChanged: {
        if (state == "ROW" && !switching && dataProvider)
            maskRow.fetchValues()
    }
    Component.onCompleted: {
        showEnabled()
        if (state == "ROW" && dataProvider)
            maskRow.fetchValues()
    }

    Connections {
        target: dataProvider
        function onValuesChanged() {
            var code = maskControl.codeControl
            // The objects may have been locked or unlocked meanwhile.
            maskSlider.enabled = dataProvider.getBoolValue(code, DataProvider.IsEnabled)
            maskSlider.opacityMask = dataProvider.getIntValue(code, DataProvider.MaskOpacity)
            maskSlider.toleranceMask = dataProvider.getIntValue(code, DataProvider.MaskTolerance)
            // Edits typed but not applied yet stay.
            if (!maskRow.pending) {
                maskRow.opacityValue = dataProvider.getIntValue(code, DataProvider.MaskOpacity)
                maskRow.toleranceValue = dataProvider.getIntValue(code,
                                                                  DataProvider.MaskTolerance)
            }
            selectionBox.selected = dataProvider.getBoolValue(code, DataProvider.SelectedPreview)
        }
        function onUnselectAllPreview() {
            if (maskControl.ignoreEvents)
                return
            selectionBox.selected = false
        }
        function onViewModeChanged() {
            maskControl.state = getControlState()
        }
    }

    SelectionBox {
        id: selectionBox
        objectName: "selectionBox"
        anchors.fill: parent
        selected: maskControl.selected
        onSelectedChanged: {
            maskControl.ignoreEvents = true
            dataProvider.setBoolValue(codeControl, DataProvider.SelectedPreview, selected)
            maskControl.ignoreEvents = false
        }
        onChangeEditMode: maskControl.doChangeEditMode()
    }

    MaskSlider {
        id: maskSlider
        objectName: "maskSlider"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        opacityMask: dataProvider.getIntValue(codeControl, DataProvider.MaskOpacity)
        toleranceMask: dataProvider.getIntValue(codeControl, DataProvider.MaskTolerance)
        enabled: dataProvider.getBoolValue(codeControl, DataProvider.IsEnabled)

        onEnabledChanged: showEnabled()
        onOpacityChanged: visible = opacity != 0
        onEditingStarted: dataProvider.editStarted()
        // Both values are written whichever knob moved.
        // Taken first: the provider may refresh the editors from the document while it writes.
        onEditingFinished: {
            var opacityValue = opacityMask
            var toleranceValue = toleranceMask
            dataProvider.setIntValue(codeControl, DataProvider.MaskOpacity, opacityValue)
            dataProvider.setIntValue(codeControl, DataProvider.MaskTolerance, toleranceValue)
            dataProvider.notifyValuesChanged()
            dataProvider.editFinished()
        }
    }

    MaskRow {
        id: maskRow
        objectName: "maskRow"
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
            opacityValue = dataProvider.getIntValue(codeControl, DataProvider.MaskOpacity)
            toleranceValue = dataProvider.getIntValue(codeControl, DataProvider.MaskTolerance)
            pending = false
        }

        function applyValues() {
            if (!valueChanged)
                return
            // Taken first: the provider may refresh the row from the document while it writes.
            var values = [opacityValue, toleranceValue]
            pending = false
            dataProvider.setIntValue(codeControl, DataProvider.MaskOpacity, values[0])
            dataProvider.setIntValue(codeControl, DataProvider.MaskTolerance, values[1])
            dataProvider.notifyValuesChanged()
            dataProvider.editFinished()
        }

        onOpacityChanged: visible = opacity != 0
        onEditingStarted: dataProvider.editStarted()
        onEditingFinished: {
            valueChanged = true
            pending = true
        }
        onChangesApply: maskControl.doChangeEditMode()
    }

    states: [
        State {
            name: "SLIDER"
            PropertyChanges { target: maskRow; opacity: 0 }
            PropertyChanges { target: maskSlider; opacity: 1 }
        },
        State {
            name: "ROW"
            PropertyChanges { target: maskRow; opacity: 1 }
            PropertyChanges { target: maskSlider; opacity: 0 }
            // Built on the first visit and kept, with whatever was typed into it.
            PropertyChanges { target: maskRow; needed: true; restoreEntryValues: false }
        }
    ]

    transitions: Transition {
        NumberAnimation { properties: "opacity"; duration: 200; easing.type: Easing.InOutQuad }
    }
}
