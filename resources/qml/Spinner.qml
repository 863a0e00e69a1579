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

    // The two buttons behave alike; each passes its picture, its name in the pictures' file
    // names and its timers.
    function picture(image, name, kind) {
        image.source = "images/spin_" + name + "_" + kind + ".png"
    }
    function enterButton(image, name) {
        picture(image, name, "h")
        spinner.state = "HOVERED"
        spinner.hovered()
    }
    function exitButton(image, name) {
        picture(image, name, "n")
        spinner.state = "ALIVED"
        stopRepeating()
        spinner.alived()
    }
    function pressButton(image, name, activationTimer, otherRepeater) {
        picture(image, name, "p")
        activationTimer.start()
        otherRepeater.stop()
    }
    function releaseButton(image, name, activationTimer) {
        picture(image, name, "h")
        activationTimer.stop()
        stopRepeating()
        spinner.state = "ALIVED"
    }
    // The first repeat comes 400 + 100 ms after the press; every repeat shortens the next gap by
    // 10 ms down to 50 ms, and the shortened gap stays for the next hold.
    function shortenRepeat(timer) {
        if (timer.interval > 50)
            timer.interval -= 10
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
                spinner.shortenRepeat(repeaterPlusTimer)
                spinner.plusClicked()
            }
        }

        onEntered: spinner.enterButton(imagePlus, "plus")
        onExited: spinner.exitButton(imagePlus, "plus")
        onPressed: spinner.pressButton(imagePlus, "plus", activationPlusRepeaterTimer,
                                       repeaterMinusTimer)
        onReleased: {
            spinner.releaseButton(imagePlus, "plus", activationPlusRepeaterTimer)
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
            objectName: "imageMinus"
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
                spinner.shortenRepeat(repeaterMinusTimer)
                spinner.minusClicked()
            }
        }

        onEntered: spinner.enterButton(imageMinus, "minus")
        onExited: spinner.exitButton(imageMinus, "minus")
        onPressed: spinner.pressButton(imageMinus, "minus", activationMinusRepeaterTimer,
                                       repeaterPlusTimer)
        onReleased: {
            spinner.releaseButton(imageMinus, "minus", activationMinusRepeaterTimer)
            spinner.minusClicked()
        }
    }

    states: [
        State { name: "HOVERED" },
        State { name: "ALIVED" }
    ]
}
