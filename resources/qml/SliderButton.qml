import QtQuick 2.0

Item {
    id: button
    width: 16
    height: 16

    property real value: 0
    property real minValue: 0
    property real maxValue: 100
    property int decimals: 0
    property bool offEnabled: false
    property real offValue: 0
    property bool isOff: false
    property real old_value: -1
    property real currentValue: 0
    property int buttonAnchor: 5
    property int minPos: buttonAnchor
    property int maxPos: (parent ? parent.width : 0) - buttonAnchor - width
    // The range the balloon takes typed values in, which may be wider than the knob's.
    property real minBalloonValue: minValue
    property real maxBalloonValue: maxValue
    // Made when first shown: a page holds eighty knobs, and the pointer visits few of them.
    property Item balloon: null

    signal editStarted(real v)
    signal editFinished(real v)
    signal offChanged(bool off)

    // An empty range or an empty travel has no mapping: the knob stays at the left end and the
    // value stays as it is.
    function getButtonPos(v) {
        if (maxValue === minValue || maxPos === minPos)
            return minPos
        return minPos + (maxPos - minPos) * (validateValue(v) - minValue) / (maxValue - minValue)
    }

    function updateButtonPos() {
        button.x = getButtonPos(value)
    }

    function validateValue(v) {
        if (isNaN(v))
            v = old_value
        if (v > maxValue)
            v = maxValue
        if (v < minValue)
            v = minValue
        return v
    }

    function checkOff() {
        if (offEnabled && value === offValue) {
            isOff = true
            button.offChanged(true)
            if (balloon)
                balloon.text = "off"
        } else {
            isOff = false
            button.offChanged(false)
        }
    }

    function ensureBalloon() {
        if (!balloon) {
            balloon = balloonComponent.createObject(button, { value: button.value })
            if (isOff)
                balloon.text = "off"
        }
        return balloon
    }

    function getValue(pos) {
        if (maxPos === minPos)
            return validateValue(value)
        var k = Math.pow(10, decimals)
        var v = minValue + (maxValue - minValue) * (pos - minPos) / (maxPos - minPos)
        return Math.round(k * v) / k
    }

    onMinPosChanged: updateButtonPos()
    onMaxPosChanged: updateButtonPos()
    onMinValueChanged: updateButtonPos()
    onMaxValueChanged: updateButtonPos()
    onOffEnabledChanged: checkOff()
    onOffValueChanged: checkOff()
    // The face is drawn from the state: a new state needs a new picture.
    onStateChanged: buttonCanvas.requestPaint()

    onValueChanged: {
        // A value that is no number is not taken: the knob keeps the last one.
        if (isNaN(value)) {
            value = isNaN(old_value) ? minValue : old_value
            return
        }
        if (old_value !== value) {
            updateButtonPos()
            if (balloon)
                balloon.value = value
        }
        old_value = value
        checkOff()
    }

    Canvas {
        id: buttonCanvas
        objectName: "buttonCanvas"
        x: 0
        y: 0
        width: 16 * devicePixelRatio
        height: 16 * devicePixelRatio
        transform: Scale { xScale: 1 / devicePixelRatio; yScale: 1 / devicePixelRatio }

        property bool contextScaled: false
        // The context exists only once the canvas is in a window.
        Component.onCompleted: initializeCanvas()
        onAvailableChanged: initializeCanvas()
        onPaint: drawCanvas()

        function initializeCanvas() {
            if (!available || contextScaled)
                return
            contextScaled = true
            var ctx = getContext("2d")
            ctx.scale(devicePixelRatio, devicePixelRatio)
        }

        function oval(context, x, y, w, h) {
            context.save()
            context.beginPath()
            context.translate(x, y)
            context.scale(w / 2, h / 2)
            context.arc(1, 1, 1, 0, 2 * Math.PI, false)
            context.closePath()
            context.restore()
        }

        function arc(context, x, y, w, h, startAngle, endAngle, isClosed) {
            context.save()
            context.beginPath()
            context.translate(x, y)
            context.scale(w / 2, h / 2)
            context.arc(1, 1, 1, Math.PI / 180 * startAngle, Math.PI / 180 * endAngle, false)
            if (isClosed) {
                context.lineTo(1, 1)
                context.closePath()
            }
            context.restore()
        }

        function drawCanvas() {
            var ctx = getContext("2d")
            var black = "rgba(0, 0, 0, 1)"
            var white = mouseArea.hovered ? "rgba(255, 255, 255, 1)" : "rgba(245, 245, 245, 1)"
            var end = mouseArea.hovered ? "rgba(211, 209, 209, 1)" : "rgba(191, 189, 189, 1)"

            oval(ctx, 1.5, 1.5, 13, 13)
            var gradient = ctx.createLinearGradient(8.5, -0.5, 8.5, 15.5)
            gradient.addColorStop(0, "rgba(255, 255, 255, 1)")
            gradient.addColorStop(1, end)
            ctx.fillStyle = gradient
            ctx.fill()

            var cup = button.state
            if (cup !== "BLACK_CUP" && cup !== "WHITE_CUP" && cup !== "BW_CUP" && cup !== "WB_CUP")
                return
            oval(ctx, 5, 5, 6, 6)
            ctx.fillStyle = cup === "BLACK_CUP" ? black : white
            ctx.fill()
            ctx.strokeStyle = black
            ctx.lineWidth = 1
            ctx.stroke()
            if (cup === "BW_CUP") {
                arc(ctx, 5, 5, 6, 6, 90, 270, true)
                ctx.fillStyle = black
                ctx.fill()
            } else if (cup === "WB_CUP") {
                arc(ctx, 5, 5, 6, 6, 270, 90, true)
                ctx.fillStyle = black
                ctx.fill()
            }
        }
    }

    MouseArea {
        id: mouseArea
        objectName: "mouseArea"
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true

        property int mouse_x: 0
        property bool mouse_pressed: false
        property bool hovered: false
        property bool mouse_moved: false

        onEntered: {
            hovered = true
            button.ensureBalloon().show()
            buttonCanvas.requestPaint()
            button.updateButtonPos()
        }
        onExited: {
            hovered = false
            if (!pressed && button.balloon)
                button.balloon.hide()
            buttonCanvas.requestPaint()
            button.updateButtonPos()
        }
        onPressed: {
            mouse_x = mouse.x
            mouse_pressed = true
            mouse_moved = false
            // The last drag's value is no guide for this one: the value may have been set since.
            button.currentValue = button.value
            button.editStarted(button.getValue(button.x))
            button.updateButtonPos()
            mouse.accepted = true
        }
        onPositionChanged: {
            if (!mouse_pressed)
                return
            var x = Math.max(button.minPos, Math.min(button.maxPos, button.x + mouse.x - mouse_x))
            var v = button.getValue(x)
            var offSnap = button.offEnabled && button.value === button.offValue
                    && Math.abs(x - button.getButtonPos(button.offValue)) < 10
            if (!offSnap && v !== button.currentValue) {
                button.currentValue = v
                button.value = v
            }
            mouse_moved = true
            mouse.accepted = true
        }
        onReleased: {
            mouse_pressed = false
            if (mouse_moved)
                button.editFinished(button.value)
            else if (hovered)
                button.ensureBalloon().startEdit()
            if (!hovered && button.balloon)
                button.balloon.hide()
            mouse.accepted = true
        }
        onPressAndHold: {
            if (button.offEnabled && Math.abs(button.x + mouse.x - mouse_x
                                              - button.getButtonPos(button.offValue)) < 10)
                button.value = button.offValue
        }
    }

    Component {
        id: balloonComponent
        Balloon {
            objectName: "balloon"
            y: -20
            anchors.horizontalCenter: button.horizontalCenter
            decimals: button.decimals
            minValue: button.minBalloonValue
            maxValue: button.maxBalloonValue
            onEditingFinished: {
                button.value = value
                button.updateButtonPos()
                button.editFinished(button.getValue(button.x))
            }
        }
    }
}
