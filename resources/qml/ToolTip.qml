import QtQuick 2.0

Item {
    id: toolTip
    height: 17
    width: textInput.width + 2 * horizontalPadding
    state: "HIDDEN"

    property alias text: textInput.text
    property int horizontalPadding: 5

    function show() {
        deactivationTimer.stop()
        activationTimer.start()
    }

    function hide() {
        activationTimer.stop()
        deactivationTimer.start()
    }

    onOpacityChanged: {
        if (opacity === 0 && visible)
            visible = false
    }
    // Centred over the parent as the text changes; a tool tip made on demand gets its parent
    // after its width.
    function centre() {
        if (parent)
            x = parent.width / 2 - width / 2
    }
    onWidthChanged: centre()
    onParentChanged: centre()

    Rectangle {
        id: background
        anchors.fill: parent
        color: "#1e7fdc"
        border.width: 1
        border.color: "white"
    }

    TextInput {
        id: textInput
        enabled: false
        color: "white"
        font.pixelSize: 12
        horizontalAlignment: TextInput.AlignHCenter
        anchors.top: parent.top
        anchors.topMargin: 1
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
    }

    Timer {
        id: activationTimer
        interval: 100
        repeat: false
        running: false
        onTriggered: {
            toolTip.visible = true
            toolTip.state = "SHOWED"
        }
    }

    Timer {
        id: deactivationTimer
        interval: 100
        repeat: false
        running: false
        onTriggered: {
            if (toolTip.state === "SHOWED")
                toolTip.state = "HIDDEN"
        }
    }

    states: [
        State {
            name: "SHOWED"
            PropertyChanges { target: toolTip; opacity: 1; focus: false }
        },
        State {
            name: "HIDDEN"
            PropertyChanges { target: toolTip; opacity: 0; focus: false }
        }
    ]

    transitions: Transition {
        NumberAnimation { properties: "opacity"; duration: 200; easing.type: Easing.InOutQuad }
    }
}
