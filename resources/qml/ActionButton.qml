import QtQuick 2.0
import QtGraphicalEffects 1.0

Item {
    id: actionButton
    width: 36
    height: 36
    state: "DISABLED"

    property alias toolTipText: toolTip.text
    property alias iconSource: icon.source
    property alias iconDisabled: disabledIcon.source
    property bool checked: false
    property bool checkable: false

    signal clicked()

    function setEnabled(enabled) {
        if (enabled) {
            state = "RELEASED"
        } else {
            checked = false
            toolTip.visible = false
            state = "DISABLED"
            tooltipTimer.stop()
        }
    }

    function finishTooltip() {
        tooltipTimer.stop()
        toolTip.hide()
    }

    onCheckedChanged: {
        if (checked)
            state = enabled ? "CHECKED" : "DISABLED"
        else
            state = enabled ? "RELEASED" : "DISABLED"
    }

    Timer {
        id: tooltipTimer
        interval: 1000
        repeat: false
        running: false
        onTriggered: {
            if (actionButton.state !== "DISABLED" && !toolTip.visible)
                toolTip.show()
        }
    }

    Rectangle {
        id: buttonRect
        objectName: "buttonRect"
        anchors.fill: parent
        radius: 4
        border.width: 0
        color: "transparent"
    }

    Image {
        id: icon
        objectName: "icon"
        anchors.centerIn: parent
    }

    Image {
        id: disabledIcon
        objectName: "disabledIcon"
        anchors.centerIn: parent
    }

    ToolTip {
        id: toolTip
        objectName: "toolTip"
        y: -20
        text: ""
        visible: false
        // A tool tip that would start left of the window is moved back onto it.
        onVisibleChanged: {
            var p = toolTip.mapToItem(null, 0, 0)
            if (p.x <= 0)
                toolTip.x = -p.x
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        enabled: actionButton.state !== "DISABLED"

        onEntered: {
            if (actionButton.state === "DISABLED")
                return
            actionButton.state = "HOVERED"
            tooltipTimer.start()
        }
        onExited: {
            if (actionButton.state === "DISABLED")
                return
            actionButton.state = "RELEASED"
            actionButton.finishTooltip()
        }
        onPressed: {
            if (actionButton.state === "DISABLED")
                return
            actionButton.state = "PRESSED"
            actionButton.finishTooltip()
        }
        onReleased: {
            if (actionButton.state === "DISABLED")
                return
            actionButton.state = "HOVERED"
            actionButton.finishTooltip()
        }
        onFocusChanged: actionButton.finishTooltip()
        onClicked: {
            if (actionButton.state === "DISABLED")
                return
            actionButton.finishTooltip()
            if (actionButton.checkable)
                actionButton.checked = !actionButton.checked
            actionButton.state = "HOVERED"
            actionButton.clicked()
        }
    }

    states: [
        State {
            name: "DISABLED"
            PropertyChanges { target: buttonRect; color: checked ? "#2d3039" : "transparent" }
            PropertyChanges { target: icon; visible: false }
            PropertyChanges { target: disabledIcon; visible: true }
        },
        State {
            name: "CHECKED"
            PropertyChanges { target: buttonRect; color: "#1a1e26" }
            PropertyChanges { target: icon; visible: true }
            PropertyChanges { target: disabledIcon; visible: false }
        },
        State {
            name: "RELEASED"
            PropertyChanges { target: buttonRect; color: checked ? "#1a1e26" : "transparent" }
            PropertyChanges { target: icon; visible: true }
            PropertyChanges { target: disabledIcon; visible: false }
        },
        State {
            name: "PRESSED"
            PropertyChanges { target: buttonRect; color: "#000000" }
            PropertyChanges { target: icon; visible: true }
            PropertyChanges { target: disabledIcon; visible: false }
        },
        State {
            name: "HOVERED"
            PropertyChanges { target: buttonRect; color: checked ? "#1a1e26" : "#2d3139" }
            PropertyChanges { target: icon; visible: true }
            PropertyChanges { target: disabledIcon; visible: false }
        }
    ]
}
