import QtQuick 2.0

// Covers a slider with the word "Off" while the feature it sets is switched off. The panel takes
// no input: the knob its user stacks above it stays usable, so the user can switch back on.
Rectangle {
    id: offPanel
    anchors.fill: parent
    color: "#3a3d48"
    radius: height / 2

    // Shadows the item's own flag: it only chooses the look and never blocks or passes input.
    property bool enabled: true
    property real offOpacity: 1

    onEnabledChanged: state = enabled ? "ON" : "OFF"

    Text {
        id: offLabel
        objectName: "offLabel"
        text: "Off"
        color: "#acacac"
        // Verdana is not on every system: the next face of the list stands in.
        font.family: "Verdana, DejaVu Sans"
        font.pointSize: 9
        font.italic: true
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        verticalAlignment: Text.AlignVCenter
    }

    states: [
        State {
            name: "OFF"
            PropertyChanges { target: offPanel; opacity: offPanel.offOpacity }
        },
        State {
            name: "ON"
            PropertyChanges { target: offPanel; opacity: 0 }
        }
    ]

    transitions: Transition {
        NumberAnimation { properties: "opacity"; duration: 100; easing.type: Easing.InOutQuad }
    }
}
