import QtQuick 2.0

// The slider view of the mask editor: the mask tolerance on the left half, the mask opacity on
// the right half, each knob over a scale of its own.
Item {
    id: maskSlider
    width: 200
    height: 24

    property alias toleranceMask: buttonTolerance.value
    property int minToleranceValue: 0
    property int maxToleranceValue: 25
    property alias opacityMask: buttonOpacity.value
    property int minOpacityValue: 0
    property int maxOpacityValue: 100
    property string rulerColor: "#FF000000"

    signal editingStarted()
    signal editingFinished()

    Rectangle {
        anchors.fill: parent
        color: "#3a3d48"
        radius: height / 2
    }

    Rectangle {
        anchors.fill: parent
        color: "#3a3d48"
        radius: height / 2

        Rectangle {
            id: divider
            objectName: "divider"
            color: "#434650"
            height: parent.height
            width: 6
            x: parent.width / 2 - 3
        }
    }

    Item {
        id: toleranceItem
        width: parent.width / 2
        height: 24

        Image {
            id: imagetolerance
            x: 13
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            source: "images/slider_tolerance_scale_78x12_1.png"
        }

        SliderButton {
            id: buttonTolerance
            objectName: "buttonTolerance"
            x: 22
            y: 4
            minValue: maskSlider.minToleranceValue
            maxValue: maskSlider.maxToleranceValue
            onEditStarted: maskSlider.editingStarted()
            onEditFinished: maskSlider.editingFinished()
        }
    }

    Item {
        id: opacityItem
        x: parent.width / 2
        width: parent.width / 2
        height: 24

        Image {
            id: imageOpacity
            x: 13
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            source: "images/slider_opacity_scale_78x8_1.png"
        }

        SliderButton {
            id: buttonOpacity
            objectName: "buttonOpacity"
            x: 130
            y: 4
            minValue: maskSlider.minOpacityValue
            maxValue: maskSlider.maxOpacityValue
            offEnabled: true
            offValue: 0
            onEditStarted: maskSlider.editingStarted()
            onEditFinished: maskSlider.editingFinished()
        }
    }
}
