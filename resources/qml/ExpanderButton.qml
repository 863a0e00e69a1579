import QtQuick 2.0

// The fold triangle of a layers row: right-pointing while folded, down-pointing while open,
// nothing for rows that cannot fold.
Item {
    id: expanderButton
    objectName: "expanderButton"
    width: 20
    height: 40

    signal opened()
    signal closed()

    states: [
        State { name: "DISABLED" },
        State { name: "OPENED" },
        State { name: "CLOSED" }
    ]

    onStateChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        objectName: "canvas"
        anchors.fill: parent
        // A state set before the canvas could paint is drawn once it can.
        onAvailableChanged: {
            if (available)
                requestPaint()
        }
        onPaint: {
            var ctx = getContext("2d")
            ctx.save()
            ctx.clearRect(0, 0, width, height)
            ctx.fillStyle = "gray"
            if (expanderButton.state === "CLOSED") {
                ctx.beginPath()
                ctx.moveTo(5, 20)
                ctx.lineTo(5, 15)
                ctx.lineTo(10, 20)
                ctx.lineTo(5, 25)
                ctx.lineTo(5, 20)
                ctx.fill()
            } else if (expanderButton.state === "OPENED") {
                ctx.beginPath()
                ctx.moveTo(10, 17.5)
                ctx.lineTo(15, 17.5)
                ctx.lineTo(10, 22.5)
                ctx.lineTo(5, 17.5)
                ctx.lineTo(10, 17.5)
                ctx.fill()
            }
            ctx.restore()
        }
    }

    MouseArea {
        id: mouseArea
        objectName: "mouseArea"
        anchors.fill: parent
        onClicked: {
            if (expanderButton.state === "OPENED") {
                expanderButton.state = "CLOSED"
                expanderButton.closed()
            } else if (expanderButton.state === "CLOSED") {
                expanderButton.state = "OPENED"
                expanderButton.opened()
            }
        }
    }
}
