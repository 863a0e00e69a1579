import QtQuick 2.0
import com.solvenar.DataServer 1.0

// The strip of the colour editor: a black, a white and a palette circle, with a ring round the
// circle of the current mode. The palette circle and the ring show the strokes' own colour
// whenever it changes, also while the mode stays the same (a colour chosen in the dialog keeps
// the mode at 2).
Item {
    id: colorSlider
    width: 200
    height: 24

    property string colorTemplate: "black"
    property int colorMode: -1

    signal editingStarted()
    signal editingFinished()

    onColorModeChanged: placeRing()
    onColorTemplateChanged: placeRing()

    function placeRing() {
        if (colorMode === 0) {
            selected.anchors.centerIn = blackRect
            selected.border.color = blackRect.color
        } else if (colorMode === 1) {
            selected.anchors.centerIn = whiteRect
            selected.border.color = whiteRect.color
        } else if (colorMode === 2) {
            selected.anchors.centerIn = paletteRect
            selected.border.color = colorTemplate
            paletteRect.color = colorTemplate
        }
    }

    function choose(mode) {
        colorMode = mode
        editingFinished()
    }

    Item {
        id: strip
        width: 76
        height: 24
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter

        Rectangle {
            id: blackRect
            objectName: "blackRect"
            x: 8
            width: 12
            height: 12
            radius: height / 2
            color: "black"
            anchors.verticalCenter: parent.verticalCenter

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onEntered: { blackRect.x = 7; blackRect.width = 14; blackRect.height = 14 }
                onExited: { blackRect.x = 8; blackRect.width = 12; blackRect.height = 12 }
                onClicked: colorSlider.choose(0)
            }
        }

        Rectangle {
            id: whiteRect
            objectName: "whiteRect"
            x: 32
            width: 12
            height: 12
            radius: height / 2
            color: "white"
            anchors.verticalCenter: parent.verticalCenter

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onEntered: { whiteRect.x = 31; whiteRect.width = 14; whiteRect.height = 14 }
                onExited: { whiteRect.x = 32; whiteRect.width = 12; whiteRect.height = 12 }
                onClicked: colorSlider.choose(1)
            }
        }

        Rectangle {
            id: paletteRect
            objectName: "paletteRect"
            x: 56
            width: 12
            height: 12
            radius: height / 2
            color: "#ffffff"
            opacity: 0.5
            anchors.verticalCenter: parent.verticalCenter

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onEntered: { paletteRect.x = 55; paletteRect.width = 14; paletteRect.height = 14 }
                onExited: { paletteRect.x = 56; paletteRect.width = 12; paletteRect.height = 12 }
                onClicked: colorSlider.choose(2)
            }
        }

        Rectangle {
            id: selected
            objectName: "ring"
            width: 18
            height: 18
            radius: height / 2
            color: "transparent"
            border.color: "black"
            border.width: 2
            anchors.centerIn: blackRect
        }
    }
}
