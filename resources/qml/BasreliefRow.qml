import QtQuick 2.0

// The row view of the bas-relief editor: rise and trembling on the first line, smoothing and
// front shift on the second, laid out from the right edge. The values live on the row and the
// fields are built when the row is first needed.
Item {
    id: basreliefRow
    width: 200
    height: 60

    property real front: -1
    property real rise: -1
    property real smooth: -1
    property real trembling: -1
    property string rulerColor: "#FF000000"
    // Set for good when the editor first shows its row.
    property bool needed: false

    signal editingStarted()
    signal editingFinished()
    signal changesApply()

    // NaN is no change: handing it back would never end.
    function differs(a, b) {
        return a !== b && !(isNaN(a) && isNaN(b))
    }

    // A field still being typed into when the row is applied gives its text first.
    function finishEditing() {
        if (fields.item)
            fields.item.finishEditing()
    }

    Loader {
        id: fields
        anchors.fill: parent
        active: basreliefRow.needed
        sourceComponent: Component {
            Item {
                function finishEditing() {
                    var edits = [editRise, editTrembling, editSmooth, editFront]
                    for (var i = 0; i < edits.length; ++i) {
                        if (edits[i].isActivated())
                            edits[i].stopEditing()
                    }
                }
                Binding { target: editFront; property: "value"; value: basreliefRow.front }
                Binding { target: editRise; property: "value"; value: basreliefRow.rise }
                Binding { target: editSmooth; property: "value"; value: basreliefRow.smooth }
                Binding { target: editTrembling; property: "value"; value: basreliefRow.trembling }

                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 2
                    anchors.bottomMargin: 4
                    color: "transparent"
                    border.width: 2
                    border.color: "#3a3c48"
                    radius: 10
                }

                FocusScope {
                    anchors.fill: parent
                }

                Row {
                    id: row
                    x: 38
                    y: 5
                    width: 100
                    height: 25
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.topMargin: 0
                    anchors.bottomMargin: 0
                    layoutDirection: Qt.RightToLeft
                    spacing: 1

                    Item { width: 8; height: 8; anchors.verticalCenter: parent.verticalCenter }

                    SpinEdit {
                        id: editTrembling
                        objectName: "editTrembling"
                        width: 38
                        toolTipText: "Trembling"
                        minValue: 0
                        maxValue: 100
                        incriment: 0.1
                        decimals: 2
                        inputMask: "xxxx"
                        enabled: basreliefRow.enabled
                        anchors.verticalCenter: parent.verticalCenter
                        onEditingStarted: basreliefRow.editingStarted()
                        onEditingFinished: basreliefRow.editingFinished()
                        onValueChanged: {
                            if (basreliefRow.differs(value, basreliefRow.trembling))
                                basreliefRow.trembling = value
                        }
                    }

                    Image {
                        id: image4
                        objectName: "image4"
                        y: 5
                        width: 8
                        height: 19
                        source: "images/slider_button_cup_bsrlf_trembling_8x19_1.png"
                    }

                    SpinEdit {
                        id: editRise
                        objectName: "editRise"
                        y: -1
                        width: 38
                        toolTipText: "Rise"
                        minValue: -10
                        maxValue: 10
                        incriment: 0.1
                        inputMask: "#xxxx"
                        enabled: basreliefRow.enabled
                        anchors.verticalCenter: parent.verticalCenter
                        onEditingStarted: basreliefRow.editingStarted()
                        onEditingFinished: basreliefRow.editingFinished()
                        onValueChanged: {
                            if (basreliefRow.differs(value, basreliefRow.rise))
                                basreliefRow.rise = value
                        }
                    }

                    Image {
                        id: image1
                        objectName: "image1"
                        y: 5
                        width: 8
                        height: 19
                        source: "images/slider_button_cup_bsrlf_rise_8x19_1.png"
                    }
                }

                ButtonApply {
                    id: buttonApply
                    objectName: "buttonApply"
                    x: 183
                    y: 5
                    anchors.right: parent.right
                    anchors.rightMargin: 3
                    onChangesApply: basreliefRow.changesApply()
                }

                Row {
                    id: row1
                    x: 32
                    y: 28
                    width: 100
                    height: 28
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.topMargin: 0
                    anchors.bottomMargin: 0
                    layoutDirection: Qt.RightToLeft
                    spacing: 1

                    Item { width: 8; height: 8; anchors.verticalCenter: parent.verticalCenter }

                    SpinEdit {
                        id: editFront
                        objectName: "editFront"
                        width: 38
                        toolTipText: "Shift"
                        minValue: -100
                        maxValue: 100
                        inputMask: "#xx"
                        enabled: basreliefRow.enabled
                        anchors.verticalCenter: parent.verticalCenter
                        onEditingStarted: basreliefRow.editingStarted()
                        onEditingFinished: basreliefRow.editingFinished()
                        onValueChanged: {
                            if (basreliefRow.differs(value, basreliefRow.front))
                                basreliefRow.front = value
                        }
                    }

                    Image {
                        id: image3
                        objectName: "image3"
                        y: 5
                        width: 8
                        height: 19
                        source: "images/slider_button_cup_bsrlf_front_8x19_1.png"
                    }

                    SpinEdit {
                        id: editSmooth
                        objectName: "editSmooth"
                        width: 38
                        toolTipText: "Smooth"
                        minValue: 0
                        maxValue: 20
                        inputMask: "xx"
                        enabled: basreliefRow.enabled
                        anchors.verticalCenter: parent.verticalCenter
                        onEditingStarted: basreliefRow.editingStarted()
                        onEditingFinished: basreliefRow.editingFinished()
                        onValueChanged: {
                            if (basreliefRow.differs(value, basreliefRow.smooth))
                                basreliefRow.smooth = value
                        }
                    }

                    Image {
                        id: image2
                        objectName: "image2"
                        y: 5
                        width: 8
                        height: 19
                        source: "images/slider_button_cup_bsrlf_smooth_8x19_1.png"
                    }
                }
            }
        }
    }
}
