import QtQuick 2.0

// The row view of the mask editor: the tolerance and the opacity fields, laid out from the right
// edge, and the apply button. The values live on the row and the fields are built when the row
// is first needed.
Item {
    id: maskRow
    width: 200
    height: 24

    property real opacityValue: -1
    property real toleranceValue: -1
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
        active: maskRow.needed
        sourceComponent: Component {
            Item {
                Binding { target: editOpacity; property: "value"; value: maskRow.opacityValue }
                Binding { target: editTolerance; property: "value"; value: maskRow.toleranceValue }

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
                        onValueChanged: {
                            if (maskRow.differs(value, maskRow.opacityValue))
                                maskRow.opacityValue = value
                        }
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
                        onValueChanged: {
                            if (maskRow.differs(value, maskRow.toleranceValue))
                                maskRow.toleranceValue = value
                        }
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
        }
    }
}
