import QtQuick 2.0

Item {
    width: 800
    height: 600

    Rectangle {
        id: rectangle2
        color: "#434650"
        anchors.fill: parent

        Rectangle {
            id: leftButton
            width: 34
            color: "#000000"
            opacity: 0.3
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
        }

        Rectangle {
            id: rightButton
            x: 766
            width: 34
            color: "#000000"
            opacity: 0.3
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
        }

        ListView {
            id: listView1
            objectName: "listView1"
            x: 0
            y: 0
            width: 800
            height: 561
            model: ListModel {
                ListElement { name: "Grey"; colorCode: "grey" }
                ListElement { name: "Red"; colorCode: "red" }
                ListElement { name: "Blue"; colorCode: "blue" }
                ListElement { name: "Green"; colorCode: "green" }
            }
            delegate: Item {
                x: 5
                width: 80
                height: 40

                Row {
                    id: row1
                    spacing: 10

                    Rectangle {
                        width: 40
                        height: 40
                        color: colorCode
                    }

                    Text {
                        text: name
                        font.bold: true
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
