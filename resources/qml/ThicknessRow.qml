import QtQuick 2.0

// The row view of the thickness editor: the gradient box, then the base and the full thickness
// fields, laid out from the right edge, and the apply button.
Item {
    id: thicknessRow
    width: 200
    height: 24

    property string rulerColor: "0xFF000000"
    property alias baseValue: editBase.value
    property alias baseMinValue: editBase.minValue
    property alias baseMaxValue: editBase.maxValue
    property alias thickValue: editThick.value
    property alias thickMinValue: editThick.minValue
    property alias thickMaxValue: editThick.maxValue
    property bool inverted: false

    signal editingStarted()
    signal editingFinished()
    signal changesApply()

    onRulerColorChanged: {
        canvasBase.requestPaint()
        canvasThick.requestPaint()
    }
    onInvertedChanged: gradientListBox.selectedIndex = inverted ? 1 : 0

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
            minValue: 0
            maxValue: 10
            toolTipText: "Thickness"
            anchors.verticalCenter: parent.verticalCenter
            onEditingStarted: thicknessRow.editingStarted()
            onEditingFinished: thicknessRow.editingFinished()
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
            minValue: 0
            maxValue: 10
            toolTipText: "Base Thickness"
            anchors.verticalCenter: parent.verticalCenter
            onEditingStarted: thicknessRow.editingStarted()
            onEditingFinished: thicknessRow.editingFinished()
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
