import QtQuick 2.0
import "Global.js" as Global
import com.solvenar.DataServer 1.0

Item {
    id: edit
    width: 52
    height: 25
    state: "INIT"

    property real value: -1
    property real minValue: -100
    property real maxValue: 100
    property real incriment: 1
    property real decimals: 0
    property real old_value: -1
    property bool was_changed: false
    property bool shift_pressed: false
    property int init_width: -1
    property alias inputMask: textInput.inputMask
    property alias suffix: suffixText.text
    property string toolTipText: ""
    // Made on first use: a dock holds a hundred fields and most never show their tool tip.
    property Item toolTip: null

    signal editingFinished()
    signal editingStarted()

    function isActivated() {
        return state === "ACTIVE"
    }

    function finishTooltip() {
        tooltipTimer.stop()
        if (toolTip && toolTip.visible)
            toolTip.hide()
    }

    function ensureToolTip() {
        if (!toolTip) {
            toolTip = toolTipComponent.createObject(edit)
            toolTip.text = Qt.binding(function () { return edit.toolTipText })
        }
        return toolTip
    }

    function activateEdit() {
        if (init_width < 0)
            init_width = width
        edit.state = "ACTIVE"
        dataServer.doAction(DataServer.EditingStarted)
        // The rows connect this to their provider's editStarted(), which breaks off rendering.
        edit.editingStarted()
    }

    function deactivateEdit() {
        if (init_width < 0)
            init_width = width
        edit.state = "PASSIVE"
        stopEditing()
        dataServer.doAction(DataServer.EditingFinished)
    }

    // Ends the edit: a typed number is taken within the bounds and reported; text that is no
    // number puts back the value from before the edit and reports nothing. False for such text.
    function stopEditing() {
        var typed = Global.parseNumber(textInput.text)
        // Losing the focus below ends the edit once more, from the focus handler: by then the
        // field shows a number and nothing is left to report.
        textInput.focus = false
        textInput.deselect()
        if (isNaN(typed)) {
            if (was_changed) {
                was_changed = false
                value = old_value
            }
            textInput.text = formatted(validateValue(value))
            return false
        }
        value = validateValue(typed)
        // Text that reads as the value it had ("1." for 1) changes no value, so nothing above
        // wrote the field: it shows the value as every other time.
        textInput.text = formatted(value)
        if (was_changed) {
            was_changed = false
            // The next edit that is given up returns to this value, not to the one before it.
            old_value = value
            edit.editingFinished()
            dataServer.doAction(DataServer.EditingFinished)
        }
        return true
    }

    function incValue(i) {
        was_changed = true
        value = value + (shift_pressed ? 10 * i : i)
    }

    function decValue(i) {
        was_changed = true
        value = value - (shift_pressed ? 10 * i : i)
    }

    // Bounds first, then cut to three digits after the point (2.9999 shows 3). Text that is no
    // number, and numbers no bound can hold, give the value from before the edit.
    function validateValue(value) {
        var v = value
        if (v === "" || isNaN(v))
            v = old_value
        if (isNaN(v))
            v = isFinite(minValue) ? minValue : 0
        if (v < minValue)
            v = minValue
        if (v > maxValue)
            v = maxValue
        if (!isFinite(v))
            return isFinite(old_value) ? old_value : 0
        if (Math.abs(v) >= 1e15)
            return v
        return Math.floor((v + 0.0001) * 1000) / 1000
    }

    // At most 10 digits after the point: a wild precision would make a text of any length.
    function shownDecimals() {
        return Math.min(Math.floor(decimals), 10)
    }

    function formatted(v) {
        if (shownDecimals() > 0)
            return Number(v).toLocaleString(Qt.locale(Global.numberLocaleName), "f",
                                           shownDecimals())
        return String(v)
    }

    // Room for any value the range and decimals allow: a formatted value is never cut. An input
    // mask sets its own length.
    function fieldLength() {
        function integerDigits(v) {
            if (!isFinite(v) || Math.abs(v) >= 1e15)
                return 16
            return String(Math.floor(Math.abs(v))).length + (v < 0 ? 1 : 0)
        }
        var fraction = shownDecimals() > 0 ? shownDecimals() + 1 : 4
        return Math.max(5, Math.max(integerDigits(minValue), integerDigits(maxValue)) + fraction)
    }

    onValueChanged: {
        if (!was_changed && isFinite(value))
            old_value = value
        textInput.text = formatted(validateValue(value))
    }

    onActiveFocusChanged: {
        if (activeFocus && !textInput.activeFocus)
            textInput.forceActiveFocus()
    }

    // A field that goes away in the middle of an edit still gives the canvas its keys back; the
    // half-typed text is not written.
    Component.onDestruction: {
        if (state === "ACTIVE")
            dataServer.doAction(DataServer.EditingFinished)
    }

    Image {
        id: image1
        source: "images/edit_l.png"
        anchors.left: parent.left
        anchors.leftMargin: 0
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true

        Timer {
            id: deactivationTimer
            interval: 100
            repeat: false
            running: false
            onTriggered: {
                if (spinner.state !== "HOVERED")
                    edit.deactivateEdit()
            }
        }

        Timer {
            id: tooltipTimer
            interval: 1000
            repeat: false
            running: false
            onTriggered: {
                var tip = edit.ensureToolTip()
                if (!tip.visible)
                    tip.show()
            }
        }

        Image {
            id: image2
            source: "images/edit_m.png"
            y: 0
            height: 25
            anchors.left: parent.left
            anchors.leftMargin: 5
            anchors.right: parent.right
            anchors.rightMargin: 5
        }

        onEntered: {
            if (Global.controlEditModeChanged) {
                Global.controlEditModeChanged = false
            } else if (edit.toolTipText !== "") {
                tooltipTimer.start()
            }
        }
        onExited: {
            if (!textInput.activeFocus && edit.state !== "PASSIVE")
                deactivationTimer.start()
            edit.finishTooltip()
        }
        onClicked: textInput.forceActiveFocus()
        onDoubleClicked: {
            textInput.forceActiveFocus()
            textInput.selectAll()
        }
    }

    Image {
        id: image3
        source: "images/edit_r.png"
        y: 0
        anchors.right: parent.right
        anchors.rightMargin: 0
    }

    Text {
        id: suffixText
        objectName: "suffixText"
        color: "#babfc9"
        visible: false
        font: textInput.font
        height: 10
        y: 7
        anchors.left: textInput.right
        anchors.leftMargin: 2
    }

    TextInput {
        id: textInput
        objectName: "textInput"
        text: "123"
        color: "#babfc9"
        selectionColor: "#656565"
        selectByMouse: true
        maximumLength: inputMask !== "" ? 32767 : edit.fieldLength()
        horizontalAlignment: TextInput.AlignLeft
        font.pixelSize: 10
        height: 10
        width: contentWidth
        anchors.left: parent.left
        anchors.leftMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 0

        onActiveFocusChanged: {
            if (activeFocus) {
                edit.finishTooltip()
                edit.activateEdit()
            } else {
                edit.stopEditing()
                edit.deactivateEdit()
            }
        }

        Keys.onPressed: {
            event.accepted = false
            switch (event.key) {
            case Qt.Key_Shift:
                edit.shift_pressed = true
                event.accepted = true
                break
            case Qt.Key_Enter:
            case Qt.Key_Return:
                event.accepted = true
                // Text that is no number asks for no render either.
                if (edit.stopEditing())
                    dataProvider.editEnterPressed()
                break
            case Qt.Key_Escape:
                textInput.text = String(edit.old_value)
                edit.value = edit.old_value
                textInput.focus = false
                textInput.deselect()
                event.accepted = true
                break
            case Qt.Key_Up:
                edit.incValue(edit.incriment)
                event.accepted = true
                break
            case Qt.Key_Down:
                edit.decValue(edit.incriment)
                event.accepted = true
                break
            default:
                edit.was_changed = true
                break
            }
        }
        Keys.onReleased: {
            event.accepted = false
            if (event.key === Qt.Key_Shift) {
                edit.shift_pressed = false
                event.accepted = true
            }
        }
    }

    Spinner {
        id: spinner
        objectName: "spinner"
        y: 1
        anchors.right: parent.right
        anchors.rightMargin: 0
        opacity: 0
        visible: true
        onPlusClicked: {
            edit.incValue(edit.incriment)
            textInput.forceActiveFocus()
        }
        onMinusClicked: {
            edit.decValue(edit.incriment)
            textInput.forceActiveFocus()
        }
    }

    Component {
        id: toolTipComponent
        ToolTip {
            objectName: "toolTip"
            y: -20
            visible: false
            text: ""
        }
    }

    states: [
        State {
            name: "ACTIVE"
            PropertyChanges { target: edit; width: init_width + 10 }
            PropertyChanges { target: spinner; opacity: 1 }
        },
        State {
            name: "PASSIVE"
            PropertyChanges { target: edit; width: init_width }
            PropertyChanges { target: spinner; opacity: 0 }
        }
    ]

    transitions: Transition {
        NumberAnimation { properties: "width"; duration: 100; easing.type: Easing.InOutQuad }
        NumberAnimation { properties: "opacity"; duration: 200; easing.type: Easing.InOutQuad }
    }
}
