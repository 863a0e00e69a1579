import QtQuick 2.0

Item {
    id: spinner
    width: 18
    height: 25
    state: "ALIVED"

    signal plusClicked()
    signal minusClicked()
    signal hovered()
    signal alived()

    function stopRepeating() {
        repeaterPlusTimer.stop()
        repeaterMinusTimer.stop()
    }

    MouseArea {
        id: plusMouseArea
        objectName: "plusMouseArea"
        x: 0
        y: 2
        width: 18
        height: 10
        hoverEnabled: true

        Image {
            id: imagePlus
            objectName: "imagePlus"
            anchors.fill: parent
            source: "images/spin_plus_n.png"
        }

        // The first repeat comes 400 + 100 ms after the press; every repeat shortens the next
        // gap by 10 ms down to 50 ms, and the shortened gap stays for the next hold.
        Timer {
            id: activationPlusRepeaterTimer
            interval: 400
            repeat: false
            onTriggered: repeaterPlusTimer.start()
        }
        Timer {
            id: repeaterPlusTimer
            interval: 100
            repeat: true
            onTriggered: {
                if (interval > 50)
                    interval -= 10
                spinner.plusClicked()
            }
        }

        onEntered: {
            imagePlus.source = "images/spin_plus_h.png"
            spinner.state = "HOVERED"
            spinner.hovered()
        }
        onExited: {
            imagePlus.source = "images/spin_plus_n.png"
            spinner.state = "ALIVED"
            spinner.stopRepeating()
            spinner.alived()
        }
        onPressed: {
            imagePlus.source = "images/spin_plus_p.png"
            activationPlusRepeaterTimer.start()
            repeaterMinusTimer.stop()
        }
        onReleased: {
            imagePlus.source = "images/spin_plus_h.png"
            activationPlusRepeaterTimer.stop()
            spinner.stopRepeating()
            spinner.state = "ALIVED"
            spinner.plusClicked()
        }
    }

    MouseArea {
        id: minusMouseArea
        objectName: "minusMouseArea"
        x: 0
        y: 12
        width: 18
        height: 10
        hoverEnabled: true

        Image {
            id: imageMinus
            anchors.fill: parent
            source: "images/spin_minus_n.png"
        }

        Timer {
            id: activationMinusRepeaterTimer
            interval: 400
            repeat: false
            onTriggered: repeaterMinusTimer.start()
        }
        Timer {
            id: repeaterMinusTimer
            interval: 100
            repeat: true
            onTriggered: {
                if (interval > 50)
                    interval -= 10
                spinner.minusClicked()
            }
        }

        onEntered: {
            imageMinus.source = "images/spin_minus_h.png"
            spinner.state = "HOVERED"
            spinner.hovered()
        }
        onExited: {
            imageMinus.source = "images/spin_minus_n.png"
            spinner.state = "ALIVED"
            spinner.stopRepeating()
            spinner.alived()
        }
        onPressed: {
            imageMinus.source = "images/spin_minus_p.png"
            activationMinusRepeaterTimer.start()
            repeaterPlusTimer.stop()
        }
        onReleased: {
            imageMinus.source = "images/spin_minus_h.png"
            activationMinusRepeaterTimer.stop()
            spinner.stopRepeating()
            spinner.state = "ALIVED"
            spinner.minusClicked()
        }
    }

    states: [
        State { name: "HOVERED" },
        State { name: "ALIVED" }
    ]
}
