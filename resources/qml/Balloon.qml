import QtQuick 2.0
import "Global.js" as Global

Item {
    id: balloon
    width: textInput.width + 2 * horizontalPadding
    height: 18
    state: "HIDDEN"

    property real value: 0
    property real minValue: 0
    property real maxValue: 255
    property int decimals: 4
    property real old_value: 0
    property bool hidden: false
    property bool shift_pressed: false
    property real incriment: 1
    property int horizontalPadding: 5
    property alias text: textInput.text

    signal editingFinished(real v)

    function show() {
        deactivationTimer.stop()
        activationTimer.start()
        hidden = false
    }

    function hide() {
        activationTimer.stop()
        deactivationTimer.start()
        hidden = true
    }

    function startEdit() {
        balloon.state = "EDITED"
        textInput.selectAll()
        if (!textInput.activeFocus)
            textInput.forceActiveFocus()
        old_value = value
    }

    function finishEdit(notify) {
        value = typedValue()
        textInput.deselect()
        textInput.focus = false
        balloon.state = hidden ? "HIDDEN" : "SHOWED"
        if (notify)
            balloon.editingFinished(value)
    }

    // Kept in the range; a value with no number in it falls back to the one from before typing.
    // The four significant digits of the text do the rounding: a cut to thousandths first would
    // show 2/3 as 0.667.
    function validateValue(v) {
        if (isNaN(v))
            v = old_value
        if (v < minValue)
            v = minValue
        if (v > maxValue)
            v = maxValue
        if (!isFinite(v))
            return isFinite(minValue) ? minValue : 0
        return v
    }

    function typedValue() {
        var v = Global.parseNumber(textInput.text)
        return isNaN(v) ? old_value : v
    }

    // Escape, and Enter on text that is no number: the value from before typing, and no edit.
    function cancelEdit() {
        textInput.text = String(old_value)
        finishEdit(false)
        showValue()
    }

    function incValue(i) {
        value = value + (shift_pressed ? 10 * i : i)
    }

    function decValue(i) {
        value = value - (shift_pressed ? 10 * i : i)
    }

    function showValue() {
        var locale = Qt.locale(Global.numberLocaleName)
        textInput.text = Number(validateValue(value)).toLocaleString(locale, "g", 4)
    }

    onValueChanged: showValue()
    onWidthChanged: balloonCanvas.requestPaint()
    Component.onCompleted: showValue()

    Canvas {
        id: balloonCanvas
        objectName: "balloonCanvas"
        x: 0
        y: 0
        width: balloon.width * devicePixelRatio
        height: balloon.height * devicePixelRatio
        transform: Scale { xScale: 1 / devicePixelRatio; yScale: 1 / devicePixelRatio }

        onPaint: drawCanvas()

        function drawCanvas() {
            var ctx = getContext("2d")
            var d = devicePixelRatio
            var w = balloon.width * d
            var h = balloon.height * d
            var r = w - 1
            ctx.save()
            ctx.clearRect(0, 0, width, height)
            ctx.fillStyle = "#D0969cac"
            ctx.lineWidth = 0
            ctx.beginPath()
            ctx.moveTo(0, 3 * d)
            ctx.lineTo(0, h - 7 * d)
            ctx.bezierCurveTo(0, h - 5 * d, d, h - 4 * d, 3 * d, h - 4 * d)
            ctx.lineTo(w / 2 - 4 * d, h - 4 * d)
            ctx.lineTo(w / 2, h - 1)
            ctx.lineTo(w / 2 + 4 * d, h - 4 * d)
            ctx.lineTo(r - 3 * d, h - 4 * d)
            ctx.bezierCurveTo(r - d, h - 4 * d, r, h - 5 * d, r, h - 7 * d)
            ctx.lineTo(r, 3 * d)
            ctx.bezierCurveTo(r, 2 * d, r - d, 0, r - 3 * d, 0)
            ctx.lineTo(3 * d, 0)
            ctx.bezierCurveTo(d, 0, 0, 2 * d, 0, 3 * d)
            ctx.closePath()
            ctx.fill()
            ctx.restore()
        }
    }

    TextInput {
        id: textInput
        objectName: "textInput"
        color: "#222222"
        selectionColor: "#656565"
        horizontalAlignment: TextInput.AlignLeft
        font.pixelSize: 10
        anchors.top: parent.top
        anchors.topMargin: 1
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        // The text is read in the locale it is written in, whatever the system's is.
        validator: DoubleValidator {
            locale: Global.numberLocaleName
            bottom: balloon.minValue
            top: balloon.maxValue
            decimals: balloon.decimals
        }

        Keys.onPressed: {
            switch (event.key) {
            case Qt.Key_Enter:
            case Qt.Key_Return:
                if (isNaN(Global.parseNumber(textInput.text))) {
                    balloon.cancelEdit()
                    break
                }
                textInput.focus = false
                balloon.value = balloon.typedValue()
                balloon.finishEdit(true)
                break
            case Qt.Key_Shift:
                balloon.shift_pressed = true
                break
            case Qt.Key_Escape:
                balloon.cancelEdit()
                break
            case Qt.Key_Up:
                balloon.incValue(balloon.incriment)
                break
            case Qt.Key_Down:
                balloon.decValue(balloon.incriment)
                break
            default:
                break
            }
        }
        Keys.onReleased: {
            if (event.key === Qt.Key_Shift)
                balloon.shift_pressed = false
        }
    }

    Timer {
        id: activationTimer
        interval: 100
        repeat: false
        onTriggered: {
            balloon.visible = true
            balloon.state = "SHOWED"
        }
    }

    Timer {
        id: deactivationTimer
        interval: 100
        repeat: false
        onTriggered: {
            if (balloon.state === "SHOWED")
                balloon.state = "HIDDEN"
        }
    }

    states: [
        State {
            name: "HIDDEN"
            PropertyChanges { target: balloon; opacity: 0; focus: false }
        },
        State {
            name: "SHOWED"
            PropertyChanges { target: balloon; opacity: 1; focus: false }
        },
        State {
            name: "EDITED"
            PropertyChanges { target: balloon; opacity: 1 }
        }
    ]

    transitions: Transition {
        NumberAnimation { properties: "opacity"; duration: 200; easing.type: Easing.InOutQuad }
    }
}
