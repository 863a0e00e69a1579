import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// The add button at the end of the halftone cell shapes.
Item {
    id: addHalftoneItemButton
    width: 24
    height: 24

    property int objectId

    signal buttonClcked()

    Rectangle {
        id: backImage
        anchors.fill: parent
        color: "black"
        visible: false
    }

    Image {
        id: imageBtn
        source: "images/HalftonePlus.png"
        opacity: 0.6
        anchors.centerIn: parent
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: imageBtn.opacity = 1
        onExited: imageBtn.opacity = 0.6
        onPressed: backImage.visible = true
        onReleased: backImage.visible = false
        onClicked: addHalftoneItemButton.buttonClcked()
    }
}
