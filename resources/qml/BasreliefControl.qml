import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// The editor of the bas-relief of one control code. The slider switches bas-relief on and off
// with its rise knob (0 is off) and sets rise and smoothing; the row edits rise, trembling,
// smoothing and front shift.
Item {
    id: basreliefControl
    objectName: "basreliefControl"
    width: 200
    height: 32
    state: getControlState()
    // Locked objects dim the editor and take no writes.
    opacity: locked ? 0.6 : 1

    property DataProvider dataProvider
    property variant codeControl
    property bool selected: false
    property bool ignoreEvents: false
    property int frontValue: 0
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
        if (!basreliefSlider.enabled || locked)
            return
        if (state == "SLIDER") {
            switching = true
            state = "ROW"
            switching = false
            height = 64
            basreliefRow.fetchValues()
            itemHeightChanged()
        } else {
            state = "SLIDER"
            height = 32
            itemHeightChanged()
            basreliefRow.finishEditing()
            basreliefRow.applyValues()
        }
    }

    // The provider answers a code without objects with an empty value: nothing is drawn then.
    function colorOf(value) {
        if (value === undefined || value === null || value === "" || typeof value === "number")
            return "transparent"
        return value
    }

    onFrontValueChanged: basreliefSlider.front = frontValue

    function widenRise() {
        basreliefSlider.widenRiseFor(basreliefSlider.rise)
    }

    // The row is filled whenever it comes on show, also when the editor starts in it or the view
    // mode moves it there, so an apply never writes unfilled fields.
    property bool switching: false
    onStateChanged: {
        if (state == "ROW" && !switching && dataProvider)
            basreliefRow.fetchValues()
    }
    // The slider's bounds are all in only once the editor is complete.
    property bool complete: false
    Component.onCompleted: {
        complete = true
        basreliefSlider.holdRise()
        widenRise()
        if (state == "ROW" && dataProvider)
            basreliefRow.fetchValues()
    }

    Connections {
        target: dataProvider
        function onValuesChanged() {
            var code = basreliefControl.codeControl
            selectionBox.selected = dataProvider.getBoolValue(code, DataProvider.SelectedPreview)
            basreliefControl.locked = !dataProvider.getBoolValue(code, DataProvider.IsEnabled)
            basreliefSlider.enabled = dataProvider.getBoolValue(code,
                                                                DataProvider.BasreliefEnabled)
            basreliefSlider.rise = dataProvider.getDoubleValue(code, DataProvider.BasreliefRise)
            basreliefSlider.smooth = dataProvider.getIntValue(code, DataProvider.BasreliefSmooth)
            basreliefSlider.front = dataProvider.getIntValue(code, DataProvider.BasreliefFront)
            basreliefSlider.rulerColor = colorOf(dataProvider.getVariantValue(code,
                                                                              DataProvider.Color))
            basreliefRow.enabled = dataProvider.getBoolValue(code, DataProvider.BasreliefEnabled)
                    && !basreliefControl.locked
            // Edits typed but not applied yet stay; otherwise the row shows what the document
            // holds now.
            if (basreliefRow.pending)
                return
            basreliefRow.rise = dataProvider.getDoubleValue(code, DataProvider.BasreliefRise)
            basreliefRow.smooth = dataProvider.getIntValue(code, DataProvider.BasreliefSmooth)
            basreliefRow.front = dataProvider.getIntValue(code, DataProvider.BasreliefFront)
            basreliefRow.trembling = dataProvider.getDoubleValue(code,
                                                                 DataProvider.BasreliefRandom)
        }
        function onUnselectAllPreview() {
            if (basreliefControl.ignoreEvents)
                return
            selectionBox.selected = false
        }
        function onViewModeChanged() {
            basreliefControl.state = getControlState()
        }
    }

    SelectionBox {
        id: selectionBox
        objectName: "selectionBox"
        anchors.fill: parent
        selected: basreliefControl.selected
        onSelectedChanged: {
            basreliefControl.ignoreEvents = true
            dataProvider.setBoolValue(codeControl, DataProvider.SelectedPreview, selected)
            basreliefControl.ignoreEvents = false
        }
        onChangeEditMode: basreliefControl.doChangeEditMode()
    }

    BasreliefSlider {
        id: basreliefSlider
        objectName: "basreliefSlider"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        enabled: dataProvider.getBoolValue(codeControl, DataProvider.BasreliefEnabled)
                 && dataProvider.getBoolValue(codeControl, DataProvider.IsEnabled)
        rise: dataProvider.getDoubleValue(codeControl, DataProvider.BasreliefRise)
        smooth: dataProvider.getIntValue(codeControl, DataProvider.BasreliefSmooth)
        front: dataProvider.getIntValue(codeControl, DataProvider.BasreliefFront)
        rulerColor: colorOf(dataProvider.getVariantValue(codeControl, DataProvider.Color))
        minRise: -2
        maxRise: 2
        minBalloonValue: -10
        maxBalloonValue: 10

        // The slider hides as soon as it starts to fade out and shows once it has faded in.
        onOpacityChanged: visible = opacity >= 1
        onEditingStarted: dataProvider.editStarted()
        onRiseChanged: {
            if (basreliefControl.complete)
                widenRise()
        }
        // Rise, smoothing and front are written only while bas-relief is on; the switch is
        // written every time, straight into the templates. Switched-off templates answer a
        // smoothing of 0, so the edit that switches them on again writes the rise the user set
        // and leaves their stored smoothing and front to come back.
        onEditingFinished: {
            if (basreliefControl.locked)
                return
            var code = basreliefControl.codeControl
            // Taken first: the provider may refresh the editors from the document while it
            // writes.
            var on = enabled
            var values = [rise, smooth, front]
            if (on) {
                var wasOn = dataProvider.getBoolValue(code, DataProvider.BasreliefEnabled)
                dataProvider.setDoubleValue(code, DataProvider.BasreliefRise, values[0])
                if (wasOn) {
                    dataProvider.setIntValue(code, DataProvider.BasreliefSmooth, values[1])
                    dataProvider.setIntValue(code, DataProvider.BasreliefFront, values[2])
                }
            }
            dataProvider.setBoolValue(code, DataProvider.BasreliefEnabled, on)
            dataProvider.notifyValuesChanged()
            dataProvider.editFinished()
        }
    }

    BasreliefRow {
        id: basreliefRow
        objectName: "basreliefRow"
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
            var code = basreliefControl.codeControl
            enabled = dataProvider.getBoolValue(code, DataProvider.BasreliefEnabled)
                    && !basreliefControl.locked
            trembling = dataProvider.getDoubleValue(code, DataProvider.BasreliefRandom)
            rise = dataProvider.getDoubleValue(code, DataProvider.BasreliefRise)
            smooth = dataProvider.getIntValue(code, DataProvider.BasreliefSmooth)
            front = dataProvider.getIntValue(code, DataProvider.BasreliefFront)
            rulerColor = colorOf(dataProvider.getVariantValue(code, DataProvider.Color))
            pending = false
        }

        function applyValues() {
            if (!valueChanged || basreliefControl.locked)
                return
            // Taken first: the provider may refresh the row from the document while it writes.
            var values = [rise, smooth, front, trembling]
            pending = false
            var code = basreliefControl.codeControl
            dataProvider.setDoubleValue(code, DataProvider.BasreliefRise, values[0])
            dataProvider.setIntValue(code, DataProvider.BasreliefSmooth, values[1])
            dataProvider.setIntValue(code, DataProvider.BasreliefFront, values[2])
            dataProvider.setDoubleValue(code, DataProvider.BasreliefRandom, values[3])
            dataProvider.notifyValuesChanged()
            dataProvider.editFinished()
        }

        onOpacityChanged: visible = opacity != 0
        onEditingStarted: dataProvider.editStarted()
        onEditingFinished: {
            valueChanged = true
            pending = true
        }
        onChangesApply: basreliefControl.doChangeEditMode()
    }

    states: [
        State {
            name: "SLIDER"
            PropertyChanges { target: basreliefRow; opacity: 0 }
            PropertyChanges { target: basreliefSlider; opacity: 1 }
        },
        State {
            name: "ROW"
            PropertyChanges { target: basreliefRow; opacity: 1 }
            PropertyChanges { target: basreliefSlider; opacity: 0 }
            // Built on the first visit and kept, with whatever was typed into it.
            PropertyChanges { target: basreliefRow; needed: true; restoreEntryValues: false }
        }
    ]

    transitions: Transition {
        NumberAnimation { properties: "opacity"; duration: 200; easing.type: Easing.InOutQuad }
    }
}
