import QtQuick 2.0

// The row view of the continuity editor: the Lower (black) and Upper (white) values on the first
// line, the break style and the inversion on the second. The values live on the row itself and
// the fields are built when the row is first needed: a page holds dozens of editors, and most of
// them are never switched to their row.
Item {
    id: continuityRow
    width: 200
    height: 60

    property real blackValue: -1
    property real whiteValue: -1
    property bool inverted: false
    property int breakStyle: 0
    // Set for good when the editor first shows its row.
    property bool needed: false

    signal editingStarted()
    signal editingFinished()
    signal changesApply()

    // NaN is no change: handing it back would never end.
    function differs(a, b) {
        return a !== b && !(isNaN(a) && isNaN(b))
    }

    Loader {
        id: fields
        anchors.fill: parent
        active: continuityRow.needed
        sourceComponent: Component {
            Item {
                function showInverted() {
                    gradientListBox.selectedIndex = continuityRow.inverted ? 1 : 0
                }
                // A negative style disables the list; a style the list does not hold leaves its
                // entry as it was, and the row writes the style back unchanged.
                function showBreakStyle() {
                    var style = continuityRow.breakStyle
                    if (style < 0) {
                        breakStyleListBox.enabled = false
                        return
                    }
                    breakStyleListBox.enabled = true
                    if (style < curvsModel.count)
                        breakStyleListBox.selectedIndex = style
                }
                Component.onCompleted: {
                    showInverted()
                    showBreakStyle()
                }
                Connections {
                    target: continuityRow
                    function onInvertedChanged() { showInverted() }
                    function onBreakStyleChanged() { showBreakStyle() }
                }
                Binding { target: editDown; property: "value"; value: continuityRow.blackValue }
                Binding { target: editUp; property: "value"; value: continuityRow.whiteValue }

                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 2
                    anchors.bottomMargin: 4
                    color: "transparent"
                    border.width: 2
                    border.color: "#3a3c48"
                    radius: 10
                }

                Row {
                    id: row1
                    x: 21
                    y: 5
                    width: 131
                    height: 25
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.topMargin: 0
                    anchors.bottomMargin: 0
                    layoutDirection: Qt.RightToLeft
                    spacing: 0

                    Item {
                        id: item2
                        y: 0
                        width: 17
                        height: 20
                    }

                    SpinEdit {
                        id: editUp
                        objectName: "editUp"
                        width: 40
                        inputMask: "xxx"
                        minValue: 0
                        maxValue: 255
                        toolTipText: "Upper"
                        anchors.verticalCenter: parent.verticalCenter
                        onEditingStarted: continuityRow.editingStarted()
                        onEditingFinished: continuityRow.editingFinished()
                        onValueChanged: {
                            if (continuityRow.differs(value, continuityRow.whiteValue))
                                continuityRow.whiteValue = value
                        }
                    }

                    Image {
                        id: image2
                        y: 5
                        source: "images/slider_button_cup_white_17x19_1.png"
                    }

                    SpinEdit {
                        id: editDown
                        objectName: "editDown"
                        y: -1
                        width: 40
                        inputMask: "xxx"
                        minValue: 0
                        maxValue: 255
                        toolTipText: "Lower"
                        anchors.verticalCenter: parent.verticalCenter
                        onEditingStarted: continuityRow.editingStarted()
                        onEditingFinished: continuityRow.editingFinished()
                        onValueChanged: {
                            if (continuityRow.differs(value, continuityRow.blackValue))
                                continuityRow.blackValue = value
                        }
                    }

                    Image {
                        id: image1
                        y: 5
                        source: "images/slider_button_cup_black_17x19_1.png"
                    }
                }

                Row {
                    id: row2
                    x: 22
                    y: 28
                    width: 109
                    height: 24
                    anchors.horizontalCenter: parent.horizontalCenter

                    Item {
                        width: 6
                        height: 10
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    ItemsListBox {
                        id: breakStyleListBox
                        objectName: "breakStyleListBox"
                        anchors.verticalCenter: parent.verticalCenter
                        model: curvsModel
                        onComboClicked: {
                            continuityRow.breakStyle = breakStyleListBox.itemId
                            continuityRow.editingFinished()
                        }

                        ListModel {
                            id: curvsModel
                            ListElement { icon: "images/curv_hard_break.png"; itemId: 0 }
                            ListElement { icon: "images/curv_loss_null.png"; itemId: 1 }
                        }
                    }

                    Item {
                        width: 21
                        height: 10
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    GradientListBox {
                        id: gradientListBox
                        objectName: "gradientListBox"
                        onComboClicked: {
                            continuityRow.inverted = (gradientListBox.itemId == 1)
                            continuityRow.editingFinished()
                        }
                    }
                }

                ButtonApply {
                    id: buttonApply1
                    objectName: "buttonApply"
                    x: 179
                    y: 5
                    anchors.right: parent.right
                    anchors.rightMargin: 3
                    onChangesApply: continuityRow.changesApply()
                }
            }
        }
    }
}
