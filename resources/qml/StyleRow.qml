import QtQuick 2.0

// The row view of the style editor: the terminal length and the smoothing on the first line,
// the thickness curvature, the curve cup and the thickness cup on the second. The values live on
// the row and the fields are built when the row is first needed.
Item {
    id: styleRow
    width: 200
    height: 60

    property real terminalNodes: -1
    property real terminalNodesMax: 100
    property real smoothThickness: -1
    property int thicknessCurvature: 0
    property int curveCup: 0
    property int thickCup: 0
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
        active: styleRow.needed
        sourceComponent: Component {
            Item {
                // A value the list does not hold leaves the list's entry as it was; the row keeps
                // the value and writes it back unchanged.
                function showIn(list, value) {
                    if (value >= 0 && value < list.model.count)
                        list.selectedIndex = value
                }
                Component.onCompleted: {
                    showIn(itemsListBox, styleRow.thicknessCurvature)
                    showIn(curveCupListBox, styleRow.curveCup)
                    showIn(thickCompListBox, styleRow.thickCup)
                }
                Connections {
                    target: styleRow
                    function onThicknessCurvatureChanged() {
                        showIn(itemsListBox, styleRow.thicknessCurvature)
                    }
                    function onCurveCupChanged() { showIn(curveCupListBox, styleRow.curveCup) }
                    function onThickCupChanged() { showIn(thickCompListBox, styleRow.thickCup) }
                }
                Binding {
                    target: editTerminalNodes
                    property: "value"
                    value: styleRow.terminalNodes
                }
                Binding {
                    target: editSmoothNodes
                    property: "value"
                    value: styleRow.smoothThickness
                }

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
                    id: row
                    x: 37
                    y: 5
                    width: 107
                    height: 25
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.topMargin: 0
                    anchors.bottomMargin: 0
                    layoutDirection: Qt.RightToLeft
                    spacing: 0

                    Item {
                        id: item2
                        y: 0
                        width: 4
                        height: 20
                    }

                    SpinEdit {
                        id: editSmoothNodes
                        objectName: "editSmoothNodes"
                        width: 40
                        inputMask: "xxx"
                        anchors.verticalCenter: parent.verticalCenter
                        minValue: 0
                        toolTipText: "Smooth"
                        onEditingStarted: styleRow.editingStarted()
                        onEditingFinished: styleRow.editingFinished()
                        onValueChanged: {
                            if (styleRow.differs(value, styleRow.smoothThickness))
                                styleRow.smoothThickness = value
                        }
                    }

                    Image {
                        id: image2
                        y: 5
                        source: "images/slider_button_style_smooth_8x19_1.png"
                    }

                    SpinEdit {
                        id: editTerminalNodes
                        objectName: "editTerminalNodes"
                        y: -1
                        width: 60
                        inputMask: "x.xx"
                        decimals: 2
                        incriment: 0.1
                        minValue: 0
                        maxValue: styleRow.terminalNodesMax
                        suffix: "mm"
                        anchors.verticalCenter: parent.verticalCenter
                        toolTipText: "Terminal length"
                        onEditingStarted: styleRow.editingStarted()
                        onEditingFinished: styleRow.editingFinished()
                        onValueChanged: {
                            if (styleRow.differs(value, styleRow.terminalNodes))
                                styleRow.terminalNodes = value
                        }
                    }

                    Image {
                        id: image1
                        y: 5
                        source: "images/slider_button_style_terminal_8x19_1.png"
                    }
                }

                Row {
                    id: row1
                    x: 50
                    y: 29
                    width: 99
                    height: 24
                    anchors.horizontalCenter: parent.horizontalCenter
                    layoutDirection: Qt.RightToLeft

                    ItemsListBox {
                        id: itemsListBox
                        objectName: "curvatureListBox"
                        anchors.verticalCenter: parent.verticalCenter
                        model: curvsModel
                        onComboClicked: {
                            styleRow.thicknessCurvature = itemsListBox.itemId
                            styleRow.editingFinished()
                        }

                        ListModel {
                            id: curvsModel
                            ListElement { itemId: 0; icon: "images/curv_norm_26x13_1.png" }
                            ListElement { itemId: 1; icon: "images/curv_sqr_26x13_1.png" }
                            ListElement { itemId: 2; icon: "images/curv_sqrt_26x13_1.png" }
                        }
                    }

                    ItemsListBox {
                        id: curveCupListBox
                        objectName: "curveCupListBox"
                        anchors.verticalCenter: parent.verticalCenter
                        model: curveCupModel
                        onComboClicked: {
                            styleRow.curveCup = curveCupListBox.itemId
                            styleRow.editingFinished()
                        }

                        ListModel {
                            id: curveCupModel
                            ListElement { itemId: 0; icon: "images/style_quad_cup.png" }
                            ListElement { itemId: 1; icon: "images/style_round_cup.png" }
                        }
                    }

                    ItemsListBox {
                        id: thickCompListBox
                        objectName: "thickCupListBox"
                        anchors.verticalCenter: parent.verticalCenter
                        model: thickCompModel
                        onComboClicked: {
                            styleRow.thickCup = thickCompListBox.itemId
                            styleRow.editingFinished()
                        }

                        ListModel {
                            id: thickCompModel
                            ListElement { itemId: 0; icon: "images/style_null_think_cup.png" }
                            ListElement { itemId: 1; icon: "images/style_compensate_think_cup.png" }
                        }
                    }
                }

                ButtonApply {
                    objectName: "buttonApply"
                    x: 182
                    y: 5
                    anchors.right: parent.right
                    anchors.rightMargin: 3
                    onChangesApply: styleRow.changesApply()
                }
            }
        }
    }
}
