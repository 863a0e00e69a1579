import QtQuick 2.0

// The row view of the thickness editor: the gradient box, then the base and the full thickness
// fields, laid out from the right edge, and the apply button. The values live on the row and the
// fields are built when the row is first needed.
Item {
    id: thicknessRow
    width: 200
    height: 24

    property string rulerColor: "0xFF000000"
    property real baseValue: -1
    property real baseMinValue: 0
    property real baseMaxValue: 10
    property real thickValue: -1
    property real thickMinValue: 0
    property real thickMaxValue: 10
    property bool inverted: false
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
        active: thicknessRow.needed
        sourceComponent: Component {
            Item {
                function showInverted() {
                    gradientListBox.selectedIndex = thicknessRow.inverted ? 1 : 0
                }
                Component.onCompleted: showInverted()
                Connections {
                    target: thicknessRow
                    function onInvertedChanged() { showInverted() }
                    function onRulerColorChanged() {
                        canvasBase.requestPaint()
                        canvasThick.requestPaint()
                    }
                }
                Binding { target: editBase; property: "value"; value: thicknessRow.baseValue }
                Binding { target: editThick; property: "value"; value: thicknessRow.thickValue }

                Row {
                    id: row
                    y: 0
                    width: 151
                    height: 25
                    spacing: 0
                    layoutDirection: Qt.RightToLeft
                    anchors.horizontalCenter: parent.horizontalCenter

                    Item {
                        id: item2
                        y: 0
                        width: 10
                        height: 20
                    }

                    SpinEdit {
                        id: editThick
                        objectName: "editThick"
                        width: 40
                        inputMask: "x.xxx"
                        incriment: 0.1
                        minValue: thicknessRow.thickMinValue
                        maxValue: thicknessRow.thickMaxValue
                        toolTipText: "Thickness"
                        anchors.verticalCenter: parent.verticalCenter
                        onEditingStarted: thicknessRow.editingStarted()
                        onEditingFinished: thicknessRow.editingFinished()
                        onValueChanged: {
                            if (thicknessRow.differs(value, thicknessRow.thickValue))
                                thicknessRow.thickValue = value
                        }
                    }

                    Canvas {
                        id: canvasThick
                        objectName: "canvasThick"
                        y: 4
                        width: 17
                        height: 19
                        onPaint: {
                            var ctx = getContext("2d")
                            ctx.save()
                            ctx.clearRect(0, 0, width, height)
                            ctx.fillStyle = thicknessRow.rulerColor
                            ctx.beginPath()
                            ctx.moveTo(4, 8)
                            ctx.lineTo(10, 5)
                            ctx.lineTo(10, 11)
                            ctx.closePath()
                            ctx.fill()
                            ctx.restore()
                        }
                    }

                    SpinEdit {
                        id: editBase
                        objectName: "editBase"
                        width: 40
                        inputMask: "x.xxx"
                        incriment: 0.1
                        minValue: thicknessRow.baseMinValue
                        maxValue: thicknessRow.baseMaxValue
                        toolTipText: "Base Thickness"
                        anchors.verticalCenter: parent.verticalCenter
                        onEditingStarted: thicknessRow.editingStarted()
                        onEditingFinished: thicknessRow.editingFinished()
                        onValueChanged: {
                            if (thicknessRow.differs(value, thicknessRow.baseValue))
                                thicknessRow.baseValue = value
                        }
                    }

                    Canvas {
                        id: canvasBase
                        objectName: "canvasBase"
                        y: 4
                        width: 17
                        height: 19
                        onPaint: {
                            var ctx = getContext("2d")
                            ctx.save()
                            ctx.clearRect(0, 0, width, height)
                            ctx.fillStyle = thicknessRow.rulerColor
                            ctx.beginPath()
                            ctx.moveTo(4, 5)
                            ctx.lineTo(10, 5)
                            ctx.lineTo(10, 11)
                            ctx.lineTo(4, 11)
                            ctx.closePath()
                            ctx.fill()
                            ctx.restore()
                        }
                    }

                    ThicknessGradientBox {
                        id: gradientListBox
                        objectName: "gradientListBox"
                        onComboClicked: {
                            thicknessRow.inverted = (itemId == 1)
                            thicknessRow.editingFinished()
                        }
                    }
                }

                ButtonApply {
                    id: buttonApply1
                    objectName: "buttonApply1"
                    y: 3
                    anchors.right: parent.right
                    anchors.rightMargin: 3
                    onChangesApply: thicknessRow.changesApply()
                }
            }
        }
    }
}
