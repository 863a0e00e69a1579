import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// The slider view of the bas-relief editor. The left half draws the relief profile (a step as
// high as the rise, placed by the front shift, slanted by the smoothing) under the rise knob,
// whose off value (0) switches bas-relief off; the right half holds the smoothing sample under
// the smoothing knob. The editor's dataProvider and codeControl are reached through the
// enclosing scope.
Item {
    id: basreliefSlider
    width: 200
    height: 24

    property int front: 0
    property int minFront: -100
    property int maxFront: 100
    // The rise the document holds; the knob shows it while the view is on and its off value
    // while the view is off.
    property real rise: 0
    property alias minRise: buttonRise.minValue
    property alias maxRise: buttonRise.maxValue
    property alias minBalloonValue: buttonRise.minBalloonValue
    property alias maxBalloonValue: buttonRise.maxBalloonValue
    property alias smooth: buttonSmooth.value
    property alias minSmooth: buttonSmooth.minValue
    property alias maxSmooth: buttonSmooth.maxValue
    property real offRise: 0
    // The view's on flag: it shadows the item's own, so the rise knob stays usable while "Off"
    // shows.
    property alias enabled: offPanel.enabled
    property string rulerColor: "#FF000000"
    // Set while the view itself moves the rise knob to a value from the document (and until the
    // view is complete): such a move shows the switch the document holds and never switches
    // bas-relief on.
    property bool placing: true

    signal editingStarted()
    signal editingFinished()

    function objectsEnabled() {
        return dataProvider.getBoolValue(codeControl, DataProvider.IsEnabled)
    }

    // The largest rise the knob may be given: the balloon's reach and one more.
    function riseLimit() {
        return Math.max(Math.abs(minBalloonValue), Math.abs(maxBalloonValue)) + 1
    }

    // The rise range widens for a larger rise, from the document or typed into the knob's
    // balloon, and never narrows again.
    function widenRiseFor(v) {
        var reach = Math.abs(v)
        if (reach > maxRise) {
            var bound = Math.min(Math.ceil(reach) + 1, riseLimit())
            maxRise = bound
            minRise = -bound
        }
    }

    function placeRise() {
        var was = placing
        placing = true
        buttonRise.value = enabled ? rise : offRise
        placing = was
    }

    // Values from damaged files: a knob sits at a bound, never at no number. True when the rise
    // had to be changed (its change handler then runs again).
    function holdRise() {
        var limit = riseLimit()
        if (isNaN(rise)) {
            rise = minRise
            return true
        }
        if (Math.abs(rise) > limit) {
            rise = rise > 0 ? limit : -limit
            return true
        }
        return false
    }

    // The smoothing range is raised for a larger smoothing from the document, never beyond half
    // as much again as the largest the row accepts.
    function holdSmooth() {
        if (!(smooth >= minSmooth)) {
            smooth = minSmooth
            return true
        }
        if (smooth > maxSmooth)
            maxSmooth = 1.5 * Math.min(smooth, 100)
        if (smooth > maxSmooth) {
            smooth = maxSmooth
            return true
        }
        return false
    }

    // The bounds and the balloon's reach are all in only once the view is complete.
    property bool complete: false

    onRulerColorChanged: riseCanvas.requestPaint()
    onRiseChanged: {
        if (!complete || holdRise())
            return
        placeRise()
        riseCanvas.requestPaint()
    }
    onEnabledChanged: {
        buttonSmooth.enabled = objectsEnabled()
        buttonRise.enabled = objectsEnabled()
    }
    onSmoothChanged: {
        if (!complete || holdSmooth())
            return
        riseCanvas.requestPaint()
    }
    onFrontChanged: riseCanvas.requestPaint()
    onWidthChanged: riseCanvas.requestPaint()

    Component.onCompleted: {
        complete = true
        holdSmooth()
        if (!holdRise())
            placeRise()
        placing = false
        riseCanvas.requestPaint()
    }

    Rectangle {
        id: background
        anchors.fill: parent
        color: "#3a3d48"
        radius: height / 2

        Rectangle {
            id: divider
            x: parent.width / 2 - 3
            width: 6
            height: parent.height
            color: "#434650"
        }
    }

    Canvas {
        id: riseCanvas
        objectName: "riseCanvas"
        x: riseItem.x
        y: riseItem.y
        width: riseItem.width * devicePixelRatio
        height: riseItem.height * devicePixelRatio
        transform: Scale { xScale: 1 / devicePixelRatio; yScale: 1 / devicePixelRatio }

        property bool contextScaled: false
        // The context exists only once the canvas is in a window.
        Component.onCompleted: initializeCanvas()
        onAvailableChanged: initializeCanvas()
        onPaint: drawProfile()

        function initializeCanvas() {
            if (!available || contextScaled)
                return
            contextScaled = true
            getContext("2d").scale(devicePixelRatio, devicePixelRatio)
            requestPaint()
        }

        function held(v, low, high) {
            return isNaN(v) ? low : Math.max(low, Math.min(high, v))
        }

        function drawProfile() {
            // Locked objects keep the last drawing.
            if (!basreliefSlider.objectsEnabled())
                return
            var wc = riseItem.width
            var hc = riseItem.height
            var r = buttonRise.width / 2
            var ctx = getContext("2d")
            ctx.save()
            ctx.clearRect(0, 0, wc, hc)
            var riseRange = buttonRise.maxValue - buttonRise.minValue
            var frontRange = basreliefSlider.maxFront - basreliefSlider.minFront
            var smoothRange = buttonSmooth.maxValue - buttonSmooth.minValue
            if (!(wc > 0) || !(riseRange > 0) || !(frontRange > 0) || !(smoothRange > 0)) {
                ctx.restore()
                return
            }
            var x0 = r
            var x3 = wc - r
            var yc = hc / 2
            var rise = held(buttonRise.value, buttonRise.minValue, buttonRise.maxValue)
            var d = rise * r / riseRange
            var front = held(basreliefSlider.front, basreliefSlider.minFront,
                             basreliefSlider.maxFront)
            var xf = front * wc / frontRange + wc / 2
            var smooth = held(buttonSmooth.value, buttonSmooth.minValue, buttonSmooth.maxValue)
            var s = wc * 0.2 * smooth / smoothRange
            ctx.fillStyle = basreliefSlider.rulerColor
            ctx.strokeStyle = basreliefSlider.rulerColor
            ctx.lineWidth = 2.5
            ctx.beginPath()
            ctx.moveTo(x0, yc - d)
            ctx.lineTo(xf - s, yc - d)
            ctx.lineTo(xf + s, yc + d)
            ctx.lineTo(x3, yc + d)
            ctx.stroke()
            ctx.restore()
        }
    }

    SmoothCanvas {
        id: smoothCanvas
        objectName: "smoothCanvas"
        x: parent.width / 2
        y: 0
        width: smoothItem.width * devicePixelRatio
        height: smoothItem.height * devicePixelRatio
        lineColor: basreliefSlider.rulerColor
        visible: basreliefSlider.enabled
        onLineColorChanged: requestPaint()
    }

    Item {
        id: smoothItem
        x: parent.width / 2
        width: parent.width / 2
        height: 24

        SliderButton {
            id: buttonSmooth
            objectName: "buttonSmooth"
            x: 22
            y: 4
            minValue: 0
            maxValue: 20
            enabled: basreliefSlider.objectsEnabled()
            onValueChanged: riseCanvas.requestPaint()
            onEditStarted: basreliefSlider.editingStarted()
            onEditFinished: basreliefSlider.editingFinished()
        }
    }

    OffPanel {
        id: offPanel
        objectName: "offPanel"
        onStateChanged: {
            var shown = state !== "OFF"
            buttonSmooth.enabled = shown && basreliefSlider.objectsEnabled()
            buttonSmooth.visible = shown
        }
    }

    Item {
        id: riseItem
        x: 0
        width: parent.width / 2
        height: 24

        SliderButton {
            id: buttonRise
            objectName: "buttonRise"
            x: 66
            y: 4
            offEnabled: true
            offValue: basreliefSlider.offRise
            enabled: basreliefSlider.objectsEnabled()
            decimals: 2
            // Widened before the knob reads the edit's value back from its place: a rise typed
            // beyond the range is sent as typed.
            onValueChanged: {
                basreliefSlider.widenRiseFor(value)
                riseCanvas.requestPaint()
            }
            onXChanged: riseCanvas.requestPaint()
            onEditStarted: basreliefSlider.editingStarted()
            onEditFinished: {
                basreliefSlider.rise = v
                basreliefSlider.editingFinished()
            }
            onOffChanged: {
                if (off || !basreliefSlider.objectsEnabled()) {
                    offPanel.state = "OFF"
                    basreliefSlider.enabled = false
                } else if (basreliefSlider.placing) {
                    offPanel.state = basreliefSlider.enabled ? "ON" : "OFF"
                } else {
                    offPanel.state = "ON"
                    basreliefSlider.enabled = true
                }
            }
        }
    }
}
