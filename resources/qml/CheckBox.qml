import QtQuick 2.0

Item {
    id: checkBox
    width: 50
    height: 20
    state: "UNCHECKED"

    property bool checked: false
    property alias text: textInput.text
    property alias toolTipText: toolTip.text

    signal editingFinished()

    onCheckedChanged: state = checked ? "CHECKED" : "UNCHECKED"

    Timer {
        id: tooltipTimer
        interval: 1000
        repeat: false
        onTriggered: {
            if (!toolTip.visible)
                toolTip.show()
        }
    }

    Row {
        id: row1
        anchors.fill: parent
        spacing: 2

        Image {
            id: imageCheck
            objectName: "imageCheck"
            width: 16
            height: 16
            sourceSize.width: 16
            sourceSize.height: 16
            opacity: 0.8
            source: "images/soda/check_box_unchecked.png"
            anchors.verticalCenter: parent.verticalCenter
        }

        TextInput {
            id: textInput
            objectName: "textInput"
            readOnly: true
            text: "123"
            color: "#babfc9"
            font.pixelSize: 10
            height: 10
            y: 8
            horizontalAlignment: TextInput.AlignLeft
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 0
        }
    }

    // Over the label too, also where a long label passes the box's width: a click on the text
    // toggles as a click on the box does.
    MouseArea {
        id: mouseArea
        objectName: "mouseArea"
        width: Math.max(checkBox.width, row1.x + textInput.x + textInput.width)
        height: checkBox.height
        hoverEnabled: true
        onClicked: {
            tooltipTimer.stop()
            toolTip.hide()
            checkBox.checked = !checkBox.checked
            checkBox.editingFinished()
        }
        onEntered: {
            imageCheck.opacity = 1
            // The rows give the box a caption as tool tip; it shows after the same rest as a
            // spin edit's.
            if (toolTip.text !== "")
                tooltipTimer.start()
        }
        onExited: {
            imageCheck.opacity = 0.8
            tooltipTimer.stop()
            if (toolTip.visible)
                toolTip.hide()
        }
    }

    // Beside the row rather than in it: the row would place it after the label, while it centres
    // itself over the box.
    ToolTip {
        id: toolTip
        objectName: "toolTip"
        visible: false
        text: ""
        y: -20
    }

    states: [
        State {
            name: "UNCHECKED"
        },
        State {
            name: "CHECKED"
            PropertyChanges { target: imageCheck; source: "images/soda/check_box_checked.png" }
        }
    ]
}
