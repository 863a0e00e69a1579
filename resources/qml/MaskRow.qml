import QtQuick 2.0

// The row view of the mask editor: the tolerance and the opacity fields, laid out from the right
// edge, and the apply button.
Item {
    id: maskRow
    width: 200
    height: 24

    property alias opacityValue: editOpacity.value
    property alias toleranceValue: editTolerance.value
    property string rulerColor: "0xFF000000"

    signal editingStarted()
    signal editingFinished()
    signal changesApply()

    Row {
        id: row
        x: 0
        y: 0
        width: 110
        height: 30
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.horizontalCenterOffset: 0
        anchors.topMargin: 0
        anchors.bottomMargin: 0
        layoutDirection: Qt.RightToLeft
        spacing: 4

        Item { width: 5; height: 7; anchors.verticalCenter: parent.verticalCenter }

        SpinEdit {
            id: editOpacity
            objectName: "editOpacity"
            width: 50
            inputMask: "xxx"
            suffix: "%"
            minValue: 0
            maxValue: 100
            toolTipText: "Opacity"
            anchors.verticalCenter: parent.verticalCenter
            onEditingStarted: maskRow.editingStarted()
            onEditingFinished: maskRow.editingFinished()
        }

        Image {
            id: image2
            source: "images/slider_mask_opacity_8x19_1.png"
            anchors.verticalCenter: parent.verticalCenter
        }

        SpinEdit {
            id: editTolerance
            objectName: "editTolerance"
            y: -1
            width: 50
            inputMask: "xx"
            suffix: "px"
            minValue: 0
            maxValue: 100
            toolTipText: "Tolerance"
            anchors.verticalCenter: parent.verticalCenter
            onEditingStarted: maskRow.editingStarted()
            onEditingFinished: maskRow.editingFinished()
        }

        Image {
            id: image1
            source: "images/slider_mask_tolerance_8x19_1.png"
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    ButtonApply {
        id: buttonApply
        objectName: "buttonApply"
        x: 178
        y: 3
        anchors.right: parent.right
        anchors.rightMargin: 3
        onChangesApply: maskRow.changesApply()
    }
}
