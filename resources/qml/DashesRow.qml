import QtQuick 2.0

// The row view of the dashes editor: the threshold and the two dash lengths on the first line,
// the two gap lengths and the dash order on the second, laid out from the right edge. The values
// live on the row and the fields are built when the row is first needed.
Item {
    id: dashesRow
    width: 200
    height: 60

    property real treshold: -1
    property real dashMax: -1
    property real dashMin: -1
    property real spaceMax: -1
    property real spaceMin: -1
    property bool inverted: false
    property bool edgedDashes: false
    property string rulerColor: "0xFF000000"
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
        active: dashesRow.needed
        sourceComponent: Component {
            Item {
                function showInverted() {
                    gradientListBox.selectedIndex = dashesRow.inverted ? 1 : 0
                }
                Component.onCompleted: showInverted()
                Connections {
                    target: dashesRow
                    function onInvertedChanged() { showInverted() }
                    function onRulerColorChanged() {
                        imageMaxStroke.requestPaint()
                        imageMinStroke.requestPaint()
                    }
                }
                Binding { target: editTreshold; property: "value"; value: dashesRow.treshold }
                Binding { target: editMaxStroke; property: "value"; value: dashesRow.dashMax }
                Binding { target: editMinStroke; property: "value"; value: dashesRow.dashMin }
                Binding { target: editMaxBlank; property: "value"; value: dashesRow.spaceMax }
                Binding { target: editMinBlank; property: "value"; value: dashesRow.spaceMin }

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
                    y: 5
                    width: 150
                    height: 25
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.topMargin: 0
                    anchors.bottomMargin: 0
                    layoutDirection: Qt.RightToLeft
                    spacing: 2

                    Item { width: 6; height: 20 }

                    SpinEdit {
                        id: editTreshold
                        objectName: "editTreshold"
                        width: 32
                        toolTipText: "Threshold"
                        minValue: 0
                        maxValue: 255
                        inputMask: "xxx"
                        anchors.verticalCenter: parent.verticalCenter
                        onEditingStarted: dashesRow.editingStarted()
                        onEditingFinished: dashesRow.editingFinished()
                        onValueChanged: {
                            if (dashesRow.differs(value, dashesRow.treshold))
                                dashesRow.treshold = value
                        }
                    }

                    Image {
                        id: imageTreshold
                        objectName: "imageTreshold"
                        source: "images/slider_button_cup_bw_7x7_1.png"
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    SpinEdit {
                        id: editMaxStroke
                        objectName: "editMaxStroke"
                        width: 38
                        toolTipText: "Max Stroke"
                        minValue: 0
                        maxValue: 9.99
                        incriment: 0.1
                        decimals: 2
                        inputMask: "x.xx"
                        anchors.verticalCenter: parent.verticalCenter
                        onEditingStarted: dashesRow.editingStarted()
                        onEditingFinished: dashesRow.editingFinished()
                        onValueChanged: {
                            if (dashesRow.differs(value, dashesRow.dashMax))
                                dashesRow.dashMax = value
                        }
                    }

                    Canvas {
                        id: imageMaxStroke
                        objectName: "imageMaxStroke"
                        width: 7
                        height: 16
                        anchors.verticalCenter: parent.verticalCenter
                        onPaint: {
                            var ctx = getContext("2d")
                            ctx.save()
                            ctx.clearRect(0, 0, width, height)
                            ctx.fillStyle = dashesRow.rulerColor
                            ctx.beginPath()
                            ctx.moveTo(3, 0)
                            ctx.lineTo(6, 0)
                            ctx.lineTo(6, 15)
                            ctx.lineTo(3, 15)
                            ctx.closePath()
                            ctx.fill()
                            ctx.restore()
                        }
                    }

                    SpinEdit {
                        id: editMinStroke
                        objectName: "editMinStroke"
                        width: 38
                        toolTipText: "Min Stroke"
                        minValue: 0
                        maxValue: 9.99
                        incriment: 0.1
                        decimals: 2
                        inputMask: "x.xx"
                        anchors.verticalCenter: parent.verticalCenter
                        onEditingStarted: dashesRow.editingStarted()
                        onEditingFinished: dashesRow.editingFinished()
                        onValueChanged: {
                            if (dashesRow.differs(value, dashesRow.dashMin))
                                dashesRow.dashMin = value
                        }
                    }

                    Canvas {
                        id: imageMinStroke
                        objectName: "imageMinStroke"
                        width: 7
                        height: 16
                        anchors.verticalCenter: parent.verticalCenter
                        onPaint: {
                            var ctx = getContext("2d")
                            ctx.save()
                            ctx.clearRect(0, 0, width, height)
                            ctx.fillStyle = dashesRow.rulerColor
                            ctx.beginPath()
                            ctx.moveTo(3, 4)
                            ctx.lineTo(6, 4)
                            ctx.lineTo(6, 11)
                            ctx.lineTo(3, 11)
                            ctx.closePath()
                            ctx.fill()
                            ctx.restore()
                        }
                    }
                }

                Row {
                    id: row2
                    y: 28
                    width: 149
                    height: 25
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.topMargin: 0
                    anchors.bottomMargin: 0
                    layoutDirection: Qt.RightToLeft
                    spacing: 2

                    Item { width: 10; height: 20 }

                    DashesGradientBox {
                        id: gradientListBox
                        objectName: "gradientListBox"
                        onComboClicked: {
                            dashesRow.inverted = (itemId == 1)
                            dashesRow.editingFinished()
                        }
                    }

                    Item { width: 10; height: 20 }

                    SpinEdit {
                        id: editMaxBlank
                        objectName: "editMaxBlank"
                        // Edged dashes have no gaps; the hidden fields keep their values.
                        visible: !dashesRow.edgedDashes
                        width: 38
                        toolTipText: "Max Space"
                        minValue: 0
                        maxValue: 9.99
                        incriment: 0.1
                        decimals: 2
                        inputMask: "x.xx"
                        anchors.verticalCenter: parent.verticalCenter
                        onEditingStarted: dashesRow.editingStarted()
                        onEditingFinished: dashesRow.editingFinished()
                        onValueChanged: {
                            if (dashesRow.differs(value, dashesRow.spaceMax))
                                dashesRow.spaceMax = value
                        }
                    }

                    Image {
                        id: imageMaxBlank
                        objectName: "imageMaxBlank"
                        visible: !dashesRow.edgedDashes
                        source: "images/dash_blank_max_7x16_1.png"
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    SpinEdit {
                        id: editMinBlank
                        objectName: "editMinBlank"
                        visible: !dashesRow.edgedDashes
                        width: 38
                        toolTipText: "Min Space"
                        minValue: 0
                        maxValue: 9.99
                        incriment: 0.1
                        decimals: 2
                        inputMask: "x.xx"
                        anchors.verticalCenter: parent.verticalCenter
                        onEditingStarted: dashesRow.editingStarted()
                        onEditingFinished: dashesRow.editingFinished()
                        onValueChanged: {
                            if (dashesRow.differs(value, dashesRow.spaceMin))
                                dashesRow.spaceMin = value
                        }
                    }

                    Image {
                        id: imageMinBlank
                        objectName: "imageMinBlank"
                        visible: !dashesRow.edgedDashes
                        source: "images/dash_blank_min_7x16_1.png"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }

                ButtonApply {
                    id: buttonApply
                    objectName: "buttonApply"
                    y: 5
                    anchors.right: parent.right
                    anchors.rightMargin: 3
                    onChangesApply: dashesRow.changesApply()
                }
            }
        }
    }
}
