import QtQuick 2.0

// The slider view of the continuity editor: a black and a white knob on the brightness scale
// 0..255, with the band between their centres painted in the strokes' colour. Either knob may be
// dragged past the other.
Item {
    id: continuitySlider
    width: 200
    height: 24

    property alias blackValue: buttonBlack.value
    property alias whiteValue: buttonWhite.value
    property string rulerColor: "#FF000000"

    signal editingStarted()
    signal editingFinished()

    onRulerColorChanged: canvas.requestPaint()
    onWidthChanged: canvas.requestPaint()

    Rectangle {
        anchors.fill: parent
        color: "#3a3d48"
        radius: height / 2

        Rectangle {
            height: 2
            color: "#444751"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: parent.height / 2
            anchors.right: parent.right
            anchors.rightMargin: parent.height / 2
        }
    }

    Canvas {
        id: canvas
        objectName: "canvas"
        x: 0
        y: 0
        width: continuitySlider.width * devicePixelRatio
        height: continuitySlider.height * devicePixelRatio
        transform: Scale { xScale: 1 / devicePixelRatio; yScale: 1 / devicePixelRatio }

        property bool contextScaled: false
        // The context exists only once the canvas is in a window.
        Component.onCompleted: initializeCanvas()
        onAvailableChanged: initializeCanvas()
        onPaint: drawBand()

        function initializeCanvas() {
            if (!available || contextScaled)
                return
            contextScaled = true
            getContext("2d").scale(devicePixelRatio, devicePixelRatio)
            requestPaint()
        }

        function drawBand() {
            var ctx = getContext("2d")
            ctx.save()
            ctx.clearRect(0, 0, continuitySlider.width, continuitySlider.height)
            var x1 = buttonBlack.x + buttonBlack.width / 2
            var x2 = buttonWhite.x + buttonWhite.width / 2
            if (isFinite(x1) && isFinite(x2)) {
                var y1 = continuitySlider.height / 2 - 4
                var y2 = continuitySlider.height / 2 + 3
                ctx.fillStyle = continuitySlider.rulerColor
                ctx.fillRect(x1, y1, x2 - x1, y2 - y1)
            }
            ctx.restore()
        }
    }

    SliderButton {
        id: buttonBlack
        objectName: "buttonBlack"
        x: 22
        y: 4
        state: "BLACK_CUP"
        minValue: 0
        maxValue: 255
        onValueChanged: canvas.requestPaint()
        onXChanged: canvas.requestPaint()
        onEditStarted: continuitySlider.editingStarted()
        onEditFinished: continuitySlider.editingFinished()
    }

    SliderButton {
        id: buttonWhite
        objectName: "buttonWhite"
        x: 130
        y: 4
        state: "WHITE_CUP"
        minValue: 0
        maxValue: 255
        onValueChanged: canvas.requestPaint()
        onXChanged: canvas.requestPaint()
        onEditStarted: continuitySlider.editingStarted()
        onEditFinished: continuitySlider.editingFinished()
    }
}
