import QtQuick 2.0
import QtQuick.Controls 1.0
import QtQuick.Controls.Styles 1.1
import com.solvenar.DataProvider 1.0

// A panel of five continuity editors under a caption; the table button turns all five between
// their knobs and their rows of fields at once. The editors read and write through a provider,
// so the host gives the panel one with the control codes of the five editors; without them the
// editors have nothing to show.
Rectangle {
    id: rectangle2
    width: 200
    height: 320
    color: "#434651"
    border.width: 0

    property DataProvider dataProvider
    property var codeControls: []

    Rectangle {
        id: rectangle1
        width: 200
        height: 300
        radius: 3
        color: "#434651"
        border.width: 0
        anchors.centerIn: parent

        Grid {
            id: grid2
            anchors.fill: parent
            columns: 1
            spacing: 2
            flow: Grid.LeftToRight
            layoutDirection: Qt.LeftToRight

            Item {
                width: 5
                height: 20
            }

            Item {
                id: item1
                width: 200
                height: 33

                Image {
                    id: image1
                    objectName: "image1"
                    source: "images/continuity_label_48x7.png"
                    anchors.centerIn: parent
                }

                ToolButton {
                    id: tanleButton
                    objectName: "tanleButton"
                    width: 20
                    height: 17
                    checkable: true
                    checked: false
                    iconSource: "images/table_13_18.png"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    onCheckedChanged: {
                        var shown = checked ? "ROW" : "SLIDER"
                        continuityControl.state = shown
                        continuityControl1.state = shown
                        continuityControl2.state = shown
                        continuityControl3.state = shown
                        continuityControl4.state = shown
                    }
                }
            }

            ContinuityControl {
                id: continuityControl
                width: 200
                height: 33
                dataProvider: rectangle2.dataProvider
                codeControl: rectangle2.codeControls[0]
            }

            ContinuityControl {
                id: continuityControl1
                width: 200
                height: 33
                dataProvider: rectangle2.dataProvider
                codeControl: rectangle2.codeControls[1]
            }

            ContinuityControl {
                id: continuityControl2
                width: 200
                height: 33
                dataProvider: rectangle2.dataProvider
                codeControl: rectangle2.codeControls[2]
            }

            ContinuityControl {
                id: continuityControl3
                width: 200
                height: 33
                dataProvider: rectangle2.dataProvider
                codeControl: rectangle2.codeControls[3]
            }

            ContinuityControl {
                id: continuityControl4
                width: 200
                height: 33
                dataProvider: rectangle2.dataProvider
                codeControl: rectangle2.codeControls[4]
            }
        }
    }
}
