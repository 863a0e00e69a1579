import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// The slider view of the dashes editor: a ruler with a solid bar up to the knob and dashes that
// shrink towards the right end. The right end (255) is the off position: the knob there switches
// dashes off, and away from it on again. The editor's dataProvider and codeControl are reached
// through the enclosing scope.
Item {
    id: dashesSlider
    width: 200
    height: 24

    property int treshold: 0
    property bool inverted: false
    // The view's on flag: it shadows the item's own, so the knob stays usable while "Off" shows.
    property alias enabled: offPanel.enabled
    property string rulerColor: "#FF000000"
    property int offTreshold: 255
    // Set while the view itself moves the knob to a value from the document (and until the view
    // is complete): such a move shows the switch the document holds and never switches dashes on.
    property bool placing: true

    signal editingStarted()
    signal editingFinished()

    function objectsEnabled() {
        return dataProvider.getBoolValue(codeControl, DataProvider.IsEnabled)
    }

    function placeKnob() {
        var was = placing
        placing = true
        buttonThreshold.value = enabled ? treshold : offTreshold
        placing = was
    }

    onTresholdChanged: placeKnob()
    onEnabledChanged: buttonThreshold.enabled = objectsEnabled()
    onRulerColorChanged: canvas.requestPaint()
    onInvertedChanged: buttonThreshold.state = inverted ? "WB_CUP" : "BW_CUP"
    onWidthChanged: canvas.requestPaint()

    Component.onCompleted: {
        placeKnob()
        placing = false
    }

    Rectangle {
        id: track
        anchors.fill: parent
        color: "#3a3d48"
        radius: height / 2

        Rectangle {
            id: groove
            height: 2
            color: "#434650"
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
        width: dashesSlider.width * devicePixelRatio
        height: dashesSlider.height * devicePixelRatio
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
            // Locked objects keep the last drawing.
            if (!dashesSlider.objectsEnabled())
                return
            var ctx = getContext("2d")
            var w = dashesSlider.width
            var h = dashesSlider.height
            var kw = buttonThreshold.width
            var kx = buttonThreshold.x
            ctx.save()
            ctx.clearRect(0, 0, w, h)
            if (!(w > 0) || !isFinite(w) || !isFinite(kx)) {
                ctx.restore()
                return
            }
            ctx.fillStyle = dashesSlider.rulerColor
            var x0 = kw / 2
            var x1 = kx + kw / 2
            ctx.fillRect(x0, h / 2 - 2, x1 - x0, 4)
            var start = w * kx / 255
            var step = (w - start) / 5
            if (!(step >= 10))
                step = 10
            if (step > 40)
                step = 40
            var x = start + step
            // The step never falls below 10: the loop ends within the width's tenth.
            while (x < w - kw / 2) {
                step = step / 1.2
                if (step < 10)
                    step = 10
                var half = 2 * (1 - 0.4 * x / w)
                ctx.beginPath()
                ctx.moveTo(x - 0.7 * step, h / 2 - half)
                ctx.lineTo(x - 0.7 * step, h / 2 + half)
                ctx.lineTo(x, h / 2 + half)
                ctx.lineTo(x, h / 2 - half)
                ctx.lineTo(x - 0.7 * step, h / 2 - half)
                ctx.closePath()
                ctx.fill()
                x = x + step
            }
            ctx.restore()
        }
    }

    OffPanel {
        id: offPanel
        objectName: "offPanel"
    }

    SliderButton {
        id: buttonThreshold
        objectName: "buttonThreshold"
        y: 4
        state: "BW_CUP"
        minValue: 0
        maxValue: 255
        offEnabled: true
        offValue: dashesSlider.offTreshold
        enabled: dashesSlider.objectsEnabled()

        onValueChanged: canvas.requestPaint()
        onXChanged: canvas.requestPaint()
        onEditStarted: dashesSlider.editingStarted()
        onEditFinished: {
            dashesSlider.treshold = v
            dashesSlider.editingFinished()
        }
        onOffChanged: {
            if (off || !dashesSlider.objectsEnabled()) {
                offPanel.state = "OFF"
                dashesSlider.enabled = false
            } else if (dashesSlider.placing) {
                offPanel.state = dashesSlider.enabled ? "ON" : "OFF"
            } else {
                offPanel.state = "ON"
                dashesSlider.enabled = true
            }
        }
    }
}
