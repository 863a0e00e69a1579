import QtQuick 2.0

// The slider view of the thickness editor: a band in the strokes' colour that keeps the base
// thickness up to the base knob and widens to the full thickness at the thickness knob.
Item {
    id: thicknessSlider
    width: 200
    height: 24

    property alias baseValue: buttonBase.value
    property alias thickValue: buttonThick.value
    property real minValue: -1
    property real maxValue: -1
    property bool inverted: false
    property string rulerColor: "#FF000000"
    // The knobs start bound to the provider in an order of its own: they are held to each other
    // only once every first value is in, so a base that arrives before its thickness is kept.
    property bool coupled: false

    signal editingStarted()
    signal editingFinished()

    function holdThickness() {
        if (!coupled)
            return
        if (buttonThick.value < buttonBase.value)
            buttonBase.value = buttonThick.value
        var held = buttonThick.validateValue(buttonThick.value)
        if (held !== thickValue)
            thickValue = held
        canvas.requestPaint()
    }

    function holdBase() {
        if (!coupled)
            return
        if (buttonBase.value > buttonThick.value)
            buttonBase.value = buttonThick.value
        canvas.requestPaint()
    }

    onMinValueChanged: canvas.requestPaint()
    onMaxValueChanged: canvas.requestPaint()
    onRulerColorChanged: canvas.requestPaint()

    Component.onCompleted: {
        coupled = true
        holdThickness()
        holdBase()
    }

    Rectangle {
        id: bar
        anchors.fill: parent
        radius: height / 2
        color: "#3a3d48"

        Rectangle {
            height: 2
            color: "#444751"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: bar.height / 2
            anchors.rightMargin: bar.height / 2
        }
    }

    Canvas {
        id: canvas
        objectName: "canvas"
        x: 0
        y: 0
        width: thicknessSlider.width * devicePixelRatio
        height: thicknessSlider.height * devicePixelRatio
        transform: Scale { xScale: 1 / devicePixelRatio; yScale: 1 / devicePixelRatio }

        property bool contextScaled: false
        // The context exists only once the canvas is in a window.
        Component.onCompleted: initializeCanvas()
        onAvailableChanged: initializeCanvas()
        onPaint: drawRuler()

        function initializeCanvas() {
            if (!available || contextScaled)
                return
            contextScaled = true
            getContext("2d").scale(devicePixelRatio, devicePixelRatio)
            requestPaint()
        }

        function drawRuler() {
            var ctx = getContext("2d")
            ctx.save()
            ctx.clearRect(0, 0, thicknessSlider.width, thicknessSlider.height)
            var range = thicknessSlider.maxValue - thicknessSlider.minValue
            // An empty or reversed range has no scale: no band rather than one of any height.
            if (!(range > 0)) {
                ctx.restore()
                return
            }
            var h = thicknessSlider.height
            var cy = h / 2
            var k = (h / 4) / range
            var x0 = buttonBase.width / 2
            var x1 = buttonBase.x + buttonBase.width / 2
            var x2 = buttonThick.x + buttonThick.width / 2
            var b = buttonThick.validateValue(thicknessSlider.baseValue) * k
            var t = buttonThick.validateValue(thicknessSlider.thickValue) * k
            ctx.fillStyle = thicknessSlider.rulerColor
            ctx.beginPath()
            ctx.moveTo(x0, cy - b)
            ctx.lineTo(x1, cy - b)
            ctx.lineTo(x2, cy - t)
            ctx.lineTo(x2, cy + t)
            ctx.lineTo(x1, cy + b)
            ctx.lineTo(x0, cy + b)
            ctx.closePath()
            ctx.fill()
            ctx.restore()
        }
    }

    SliderButton {
        id: buttonBase
        objectName: "buttonBase"
        x: 22
        y: 4
        decimals: 3
        minValue: thicknessSlider.minValue
        maxValue: thicknessSlider.maxValue
        state: thicknessSlider.inverted ? "BLACK_CUP" : "WHITE_CUP"
        onValueChanged: thicknessSlider.holdBase()
        onXChanged: canvas.requestPaint()
        onEditStarted: thicknessSlider.editingStarted()
        onEditFinished: thicknessSlider.editingFinished()
    }

    SliderButton {
        id: buttonThick
        objectName: "buttonThick"
        x: 130
        y: 4
        decimals: 3
        minValue: thicknessSlider.minValue
        maxValue: thicknessSlider.maxValue
        state: thicknessSlider.inverted ? "WHITE_CUP" : "BLACK_CUP"
        onValueChanged: thicknessSlider.holdThickness()
        onXChanged: canvas.requestPaint()
        onEditStarted: thicknessSlider.editingStarted()
        onEditFinished: thicknessSlider.editingFinished()
    }
}
