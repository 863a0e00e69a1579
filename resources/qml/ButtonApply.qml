import QtQuick 2.0

Rectangle {
    id: enterRectangle
    width: 18
    height: 18
    radius: 9
    color: "transparent"
    border.width: 1
    border.color: "transparent"

    signal changesApply()

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true

        onEntered: buttonCanvas.opacity = 1
        onExited: buttonCanvas.opacity = 0.8
        onPressed: enterRectangle.color = "#1a1b26"
        onReleased: enterRectangle.color = "#3a3c49"
        onClicked: enterRectangle.changesApply()

        Canvas {
            id: buttonCanvas
            objectName: "buttonCanvas"
            x: 1
            y: 1
            width: 16 * devicePixelRatio
            height: 16 * devicePixelRatio
            transform: Scale { xScale: 1 / devicePixelRatio; yScale: 1 / devicePixelRatio }
            opacity: 0.8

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

            // A white disc with the check mark wound the other way, so the non-zero fill leaves
            // the mark open and the button's colour shows through it.
            function drawCanvas() {
                var ctx = getContext("2d")
                ctx.beginPath()
                ctx.moveTo(8, 14.61)
                ctx.bezierCurveTo(11.65, 14.61, 14.61, 11.65, 14.61, 8)
                ctx.bezierCurveTo(14.61, 4.35, 11.65, 1.39, 8, 1.39)
                ctx.bezierCurveTo(4.35, 1.39, 1.39, 4.35, 1.39, 8)
                ctx.bezierCurveTo(1.39, 11.65, 4.35, 14.61, 8, 14.61)
                ctx.closePath()
                ctx.moveTo(3.83, 7.98)
                ctx.bezierCurveTo(4.23, 7.46, 4.98, 7.35, 5.5, 7.75)
                ctx.lineTo(7.05, 8.92)
                ctx.lineTo(10.06, 5.17)
                ctx.bezierCurveTo(10.47, 4.65, 11.22, 4.57, 11.73, 4.98)
                ctx.bezierCurveTo(12.24, 5.39, 12.33, 6.14, 11.91, 6.6)
                ctx.lineTo(8.19, 11.31)
                ctx.bezierCurveTo(7.96, 11.6, 7.61, 11.75, 7.26, 11.75)
                ctx.bezierCurveTo(7.01, 11.75, 6.76, 11.67, 6.54, 11.51)
                ctx.lineTo(4.07, 9.65)
                ctx.bezierCurveTo(3.54, 9.25, 3.44, 8.5, 3.83, 7.98)
                ctx.closePath()
                ctx.miterLimit = 4
                ctx.fillStyle = "rgba(255, 255, 255, 1)"
                ctx.fill()
            }
        }
    }
}
