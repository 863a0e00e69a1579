import QtQuick 2.0

Rectangle {
    width: 400
    height: 400

    Rectangle {
        id: comboBox
        objectName: "comboBox"
        width: 100
        height: 30
        z: 100

        property variant items: ["Item 1", "Item 2", "Item 3"]
        property alias selectedItem: chosenItemText.text
        property alias selectedIndex: listView.currentIndex

        signal comboClicked()

        Rectangle {
            id: chosenItem
            width: parent.width
            height: comboBox.height
            color: "lightsteelblue"
            radius: 4

            Text {
                id: chosenItemText
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.margins: 8
                text: comboBox.items[0]
                font.family: "Arial"
                font.pointSize: 14
            }

            MouseArea {
                anchors.fill: parent
                onClicked: comboBox.state = comboBox.state === "dropDown" ? "" : "dropDown"
            }
        }

        Rectangle {
            id: dropDown
            objectName: "dropDown"
            width: comboBox.width
            height: 0
            color: "lightgray"
            radius: 4
            clip: true
            anchors.top: chosenItem.bottom
            anchors.margins: 2

            ListView {
                id: listView
                width: comboBox.width
                height: 500
                model: comboBox.items
                currentIndex: 0
                highlight: highlight
                delegate: Item {
                    width: comboBox.width
                    height: comboBox.height

                    Text {
                        text: modelData
                        anchors.top: parent.top
                        anchors.left: parent.left
                        anchors.margins: 5
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            comboBox.state = ""
                            var previous = chosenItemText.text
                            chosenItemText.text = modelData
                            if (chosenItemText.text !== previous)
                                comboBox.comboClicked()
                            listView.currentIndex = index
                        }
                    }
                }
            }
        }

        Component {
            id: highlight
            Rectangle {
                width: comboBox.width
                height: comboBox.height
                color: "red"
                radius: 4
            }
        }

        states: State {
            name: "dropDown"
            PropertyChanges { target: dropDown; height: 40 * comboBox.items.length }
        }

        transitions: Transition {
            NumberAnimation {
                target: dropDown
                properties: "height"
                easing.type: Easing.OutExpo
                duration: 300
            }
        }
    }
}
