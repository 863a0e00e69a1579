import QtQuick 2.0

// A two-position slide switch: the knob rests at the left when on, at the right when off.
Item {
    id: tumbler
    width: 74
    height: 38

    property bool on: false

    function toggle() {
        if (tumbler.state === "on")
            tumbler.state = "off"
        else
            tumbler.state = "on"
    }

    // After a drag the knob snaps to the nearer end; from the middle third the switch flips. The
    // state may already be the one the knob snaps to, so the knob is put back explicitly.
    function releaseSwitch() {
        if (button.x < 10) {
            tumbler.state = "on"
            button.x = 1
        } else if (button.x > 20) {
            tumbler.state = "off"
            button.x = 29
        } else {
            toggle()
        }
    }

    Image {
        id: imageBack
        objectName: "imageBack"
        x: 0
        y: 0
        source: "images/tumbler_back.png"

        MouseArea {
            anchors.fill: parent
            onClicked: tumbler.toggle()
        }
    }

    Image {
        id: button
        objectName: "button"
        x: 29
        y: 0
        source: "images/tumbler_button.png"

        MouseArea {
            anchors.fill: parent
            drag.target: button
            drag.axis: Drag.XAxis
            drag.minimumX: 1
            drag.maximumX: 29
            onClicked: tumbler.toggle()
            onReleased: tumbler.releaseSwitch()
        }
    }

    states: [
        State {
            name: "on"
            PropertyChanges { target: button; x: 1 }
            PropertyChanges { target: tumbler; on: true }
        },
        State {
            name: "off"
            PropertyChanges { target: button; x: 29; y: 0 }
            PropertyChanges { target: tumbler; on: false }
        }
    ]

    transitions: Transition {
        NumberAnimation { properties: "x"; duration: 100; easing.type: Easing.InOutQuad }
    }
}
