import QtQuick 2.0
import QtQuick.Controls 1.2

// A layout sketch of a project page: the picture on the left, its size and resolution on the right.
Item {
    width: 800
    height: 600

    Rectangle {
        id: rectangle2
        color: "#434650"
        anchors.fill: parent

        Rectangle {
            id: rectangle3
            x: 8
            y: 8
            width: 575
            height: 584
            color: "#00000000"

            Image {
                id: image
                objectName: "image"
                x: 238
                y: 242
                width: 100
                height: 100
                source: "qrc:/qtquickplugin/images/template_image.png"
            }

            MouseArea {
                id: mouseArea1
                x: 8
                y: 0
                width: 567
                height: 584
            }
        }

        Rectangle {
            id: rectangle1
            x: 592
            y: 8
            width: 200
            height: 584
            color: "#2c2e34"

            Text {
                x: 29
                y: 46
                color: "#d2d2d2"
                text: qsTr("Width:")
                font.pixelSize: 12
            }

            SpinBox {
                id: widthEdit
                objectName: "widthEdit"
                x: 86
                y: 41
                width: 70
            }

            Text {
                x: 24
                y: 85
                color: "#d2d2d2"
                text: qsTr("Height:")
                font.pixelSize: 12
            }

            SpinBox {
                id: heightEdit
                objectName: "heightEdit"
                x: 86
                y: 80
                width: 70
                height: 25
                prefix: "mm"
            }

            Text {
                x: 15
                y: 126
                color: "#d2d2d2"
                text: qsTr("Resolution:")
                font.pixelSize: 12
            }

            SpinEdit {
                id: resolutionEdit
                objectName: "resolutionEdit"
                x: 86
                y: 121
                width: 70
                height: 25
                minValue: 72
                maxValue: 1000
                incriment: 10
                inputMask: "xxxx"
            }

            Text {
                x: 20
                y: 164
                color: "#d2d2d2"
                text: qsTr("Resample:")
                font.pixelSize: 12
            }

            CheckBox {
                id: resample
                objectName: "resample"
                x: 86
                y: 161
                width: 19
                height: 20
            }
        }
    }
}
