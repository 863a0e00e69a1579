import QtQuick 2.0

// A sample stroke under a smoothing knob: a zigzag whose corners round off from left to right.
// Drawn in device pixels: its user sizes it in device pixels and the scale shows it at item size.
Canvas {
    id: smoothCanvas

    property color lineColor: "black"

    transform: Scale { xScale: 1 / devicePixelRatio; yScale: 1 / devicePixelRatio }

    onPaint: drawCanvas()

    function drawCanvas() {
        var dpr = devicePixelRatio
        var w = width
        var cy = height / 2
        var amp = 4 * dpr
        var step = dpr * 8
        var n = w / step
        var ctx = getContext("2d")
        ctx.save()
        ctx.clearRect(0, 0, width, height)
        ctx.fillStyle = "transparent"
        ctx.strokeStyle = lineColor
        ctx.lineWidth = 2 * dpr
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        ctx.beginPath()
        ctx.moveTo(1.5 * step, cy)
        var sign = 1
        for (var i = 2; i < n - 1; ++i) {
            if (i === 2) {
                ctx.lineTo(2 * step, cy + sign * amp)
            } else {
                ctx.bezierCurveTo((i - 1) * step + (i - 2) * 0.8 * step / n, cy - sign * amp,
                                  i * step - (i - 1) * 0.8 * step / n, cy + sign * amp,
                                  i * step, cy + sign * amp)
            }
            sign = -sign
        }
        ctx.stroke()
        ctx.restore()
    }
}
