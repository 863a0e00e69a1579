import QtQuick 2.0

// The slider view of the style editor: the terminal length on the left half, drawn as a wedge
// that widens from the bar's left end to the knob, and the smoothing of the thickness on the
// right half over a sample stroke.
Item {
    id: styleSlider
    width: 200
    height: 24

    property alias terminalNodes: buttonTerminal.value
    property alias smoothThickness: buttonSmooth.value
    property alias maxValue: buttonTerminal.maxValue
    property string rulerColor: "#FF000000"

    signal editingStarted()
    signal editingFinished()

    onTerminalNodesChanged: terminalCanvas.requestPaint()
    onRulerColorChanged: {
        terminalCanvas.requestPaint()
        smoothCanvas.requestPaint()
    }

    Rectangle {
        anchors.fill: parent
        color: "#3a3d48"
        radius: height / 2

        Rectangle {
            color: "#444751"
            height: parent.height
            width: 6
            x: parent.width / 2 - 3
        }
    }

    Item {
        id: terminalItem
        width: parent.width / 2
        height: 24

        Canvas {
            id: terminalCanvas
            objectName: "terminalCanvas"
            x: 0
            y: 0
            width: terminalItem.width * devicePixelRatio
            height: terminalItem.height * devicePixelRatio
            transform: Scale { xScale: 1 / devicePixelRatio; yScale: 1 / devicePixelRatio }

            property bool contextScaled: false
            // The context exists only once the canvas is in a window.
            Component.onCompleted: initializeCanvas()
            onAvailableChanged: initializeCanvas()
            onWidthChanged: requestPaint()
            onPaint: drawTerminal()

            function initializeCanvas() {
                if (!available || contextScaled)
                    return
                contextScaled = true
                getContext("2d").scale(devicePixelRatio, devicePixelRatio)
                requestPaint()
            }

            function drawTerminal() {
                var ctx = getContext("2d")
                ctx.save()
                ctx.clearRect(0, 0, terminalItem.width, terminalItem.height)
                var w = terminalItem.width
                var h = terminalItem.height
                var k = buttonTerminal.width
                var x = buttonTerminal.x
                if (isFinite(x) && w > k) {
                    ctx.fillStyle = styleSlider.rulerColor
                    ctx.beginPath()
                    ctx.moveTo(k / 2, h / 2)
                    ctx.lineTo(x + k / 2, h / 2 - 3.5)
                    ctx.lineTo(w - k / 2, h / 2 - 3.5)
                    ctx.lineTo(w - k / 2, h / 2 + 3.5)
                    ctx.lineTo(x + k / 2, h / 2 + 3.5)
                    ctx.lineTo(k / 2, h / 2)
                    ctx.closePath()
                    ctx.fill()
                }
                ctx.restore()
            }
        }

        SliderButton {
            id: buttonTerminal
            objectName: "buttonTerminal"
            x: 22
            y: 4
            minValue: 0
            maxValue: 5
            decimals: 1
            onValueChanged: terminalCanvas.requestPaint()
            onXChanged: terminalCanvas.requestPaint()
            onEditStarted: styleSlider.editingStarted()
            onEditFinished: styleSlider.editingFinished()
        }
    }

    Item {
        id: smoothItem
        x: parent.width / 2
        width: parent.width / 2
        height: 24

        SmoothCanvas {
            id: smoothCanvas
            objectName: "smoothCanvas"
            x: 0
            y: 0
            width: parent.width * devicePixelRatio
            height: parent.height * devicePixelRatio
            lineColor: styleSlider.rulerColor
            onWidthChanged: requestPaint()
        }

        SliderButton {
            id: buttonSmooth
            objectName: "buttonSmooth"
            y: 4
            minValue: 0
            maxValue: 20
            onValueChanged: terminalCanvas.requestPaint()
            onEditStarted: styleSlider.editingStarted()
            onEditFinished: styleSlider.editingFinished()
        }
    }
}
