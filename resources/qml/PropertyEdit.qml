import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// One row of the template parameters: a spin edit, a check box or an icon list, chosen by the
// parameter's id, with the parameter's icon.
Item {
    id: propertyEdit
    width: 80
    height: 25
    state: "SPINEDIT"

    property DataProvider dataProvider
    property variant codeControl
    property int propertyId: 0

    function updateSpinEdit(icon_src, min_value, max_value, value, inc, decimals, suffix,
                            tool_tip) {
        icon.source = icon_src
        spinEdit.minValue = min_value
        spinEdit.maxValue = max_value
        // The field formats a value with the decimals it holds at that moment.
        spinEdit.decimals = decimals
        spinEdit.value = shownValue(value, min_value, max_value)
        spinEdit.suffix = suffix
        spinEdit.incriment = inc
        spinEdit.toolTipText = tool_tip
    }

    // A stored value outside the row's range (or no number at all) is shown at the nearest
    // bound; it reaches the document only when the user edits it.
    function shownValue(v, min_value, max_value) {
        if (isNaN(v))
            return min_value
        return Math.max(min_value, Math.min(max_value, v))
    }

    // kind, icon, min, max, step, decimals, unit, tool tip (spin rows); text and tool tip (check
    // rows); icon and model (list rows).
    function rowOf(id) {
        switch (id) {
        case DataProvider.Angle:
            return ["spin", "images/prop_angle.png", -180, 180, 5, 0, "°", "Angle"]
        case DataProvider.Interval:
            return ["spin", "images/prop_interval.png", NaN, NaN, 0.1, 2, "mm", "Interval"]
        case DataProvider.Dispersion:
            return ["spin", "images/prop_dispersion.png", 0, 999, 0.1, 2, "mm", "Dispersion"]
        case DataProvider.Middle:
            return ["spin", "images/prop_middle.png", 0, 100, 10, 0, "%", "Middle"]
        case DataProvider.Shear:
            return ["spin", "images/soda/prop_shear.png", 0, 100, 10, 0, "%", "Shear"]
        case DataProvider.Wave:
            return ["spin", "images/prop_wave.png", 0, 100, 1, 0, "mm", "Wave"]
        case DataProvider.Fading:
            return ["spin", "images/prop_fading.png", -100, 100, 1, 0, "mm", "Fading"]
        case DataProvider.Period:
            return ["spin", "images/prop_period.png", -100, 100, 0.5, 1, "", "Period"]
        case DataProvider.Phase:
            return ["spin", "images/prop_phase.png", -180, 180, 15, 0, "°", "Phase"]
        case DataProvider.CenterX:
            return ["spin", "images/prop_center_x.png", -1000, 1000, 10, 0, "mm", "Center X"]
        case DataProvider.CenterY:
            return ["spin", "images/prop_center_y.png", -1000, 1000, 10, 0, "mm", "Center Y"]
        case DataProvider.Radius:
            return ["spin", "images/prop_radius.png", 0, 1000, 10, 0, "mm", "Radius"]
        case DataProvider.PeanoDepth:
            return ["spin", "images/soda/prop_peano_depth.png", 3, 10, 1, 0, "", "Depth"]
        case DataProvider.Detailing:
            return ["spin", "images/soda/prop_detailing.png", 0, 100, 1, 0, "%", "Detailing"]
        case DataProvider.ClearingLevel:
            return ["spin", "images/soda/prop_clearing_level.png", 0, 100, 1, 0, "mm",
                    "Minimal size"]
        case DataProvider.Smoothness:
            return ["spin", "images/soda/prop_smoothness.png", 0, 25, 1, 0, "", "Smoothness"]
        case DataProvider.Averaging:
            return ["spin", "images/soda/prop_smoothness.png", 0, 25, 1, 0, "", "Smoothness"]
        case DataProvider.CellSize:
            return ["spin", "images/prop_interval.png", 0.01, 10, 0.1, 2, "mm", "Cell Size"]
        case DataProvider.Rotation:
            return ["spin", "images/prop_angle.png", -180, 180, 5, 0, "°", "Angle"]
        case DataProvider.Auto:
            return ["check", "Auto", "Auto radius"]
        case DataProvider.AutoRnd:
            return ["check", "Random", "Random radius"]
        case DataProvider.ExpandLines:
            return ["check", "Expand", "Expand Lines"]
        case DataProvider.ParityPos:
            return ["list", "images/prop_item_pos.png", parityPosModel]
        case DataProvider.TypeRotation:
            return ["list", "images/prop_rotate.png", typeRotationModel]
        case DataProvider.TypeMorphing:
            return ["list", "images/prop_morph.png", morphingModel]
        case DataProvider.ConvolutionType:
            return ["list", "images/prop_conv.png", freeCurveModel]
        case DataProvider.OutlinesType:
            return ["list", "images/prop_conv.png", outlinesModel]
        case DataProvider.CurveCup:
            return ["list", "", curveCupModel]
        }
        return null
    }

    function configure() {
        var row = rowOf(propertyId)
        if (row === null)
            return
        if (row[0] === "spin") {
            // A row that showed another kind of parameter before shows the spin edit alone.
            state = "SPINEDIT"
            itemsListRow.visible = false
            icon.width = 16
            var min = row[2]
            var max = row[3]
            if (propertyId === DataProvider.Interval) {
                min = dataProvider.getDoubleValue(codeControl, DataProvider.IntervalMinValue)
                max = dataProvider.getDoubleValue(codeControl, DataProvider.IntervalMaxValue)
            }
            updateSpinEdit(row[1], min, max, dataProvider.getDoubleValue(codeControl, propertyId),
                           row[4], row[5], row[6], row[7])
        } else if (row[0] === "check") {
            state = "CHECKBOX"
            itemsListRow.visible = false
            checkBox.checked = dataProvider.getBoolValue(codeControl, propertyId)
            icon.width = 4
            checkBox.text = row[1]
            checkBox.toolTipText = row[2]
        } else {
            state = "ITEMSLIST"
            itemsListRow.visible = true
            itemsListIcon.source = row[1]
            itemsListBox.model = row[2]
            itemsListBox.selectedIndex = dataProvider.getIntValue(codeControl, propertyId)
            itemsListBox.forceActiveFocus()
        }
    }

    // The value may have changed elsewhere (an undo, another panel): show it again, but never
    // under the user's hands.
    function refreshValue() {
        if (propertyId === 0 || rowOf(propertyId) === null)
            return
        if (state === "SPINEDIT") {
            if (!spinEdit.isActivated())
                spinEdit.value = shownValue(dataProvider.getDoubleValue(codeControl, propertyId),
                                            spinEdit.minValue, spinEdit.maxValue)
        } else if (state === "CHECKBOX") {
            checkBox.checked = dataProvider.getBoolValue(codeControl, propertyId)
        } else {
            itemsListBox.selectedIndex = dataProvider.getIntValue(codeControl, propertyId)
        }
    }

    // Configured once, when the id arrives: through the control's binding, or given at creation.
    // An id given at creation arrives before the children hold their own initial values, which
    // would overwrite the configuration, so nothing is configured before the row is complete.
    property int configuredId: 0
    property bool completed: false
    function configureOnce() {
        if (!completed || propertyId === 0 || propertyId === configuredId)
            return
        configuredId = propertyId
        configure()
    }
    onPropertyIdChanged: configureOnce()
    Component.onCompleted: {
        completed = true
        configureOnce()
    }

    // Set when the provider is refilled (a new selection) while this row lives: the row's code
    // may now stand for other templates, which must not receive an edit begun on the old ones.
    property bool selectionChanged: false

    Connections {
        target: dataProvider
        function onValuesChanged() { propertyEdit.refreshValue() }
        function onDataChanged() { propertyEdit.selectionChanged = true }
    }
    Component.onDestruction: selectionChanged = true

    ListModel {
        id: parityPosModel
        ListElement { icon: "images/halftone/all.png"; itemId: 0 }
        ListElement { icon: "images/halftone/odd.png"; itemId: 1 }
        ListElement { icon: "images/halftone/even.png"; itemId: 2 }
    }
    ListModel {
        id: typeRotationModel
        ListElement { icon: "images/halftone/off.png"; itemId: 0 }
        ListElement { icon: "images/halftone/step.png"; itemId: 1 }
        ListElement { icon: "images/halftone/color.png"; itemId: 2 }
    }
    ListModel {
        id: morphingModel
        ListElement { icon: "images/halftone/sharp.png"; itemId: 0 }
        ListElement { icon: "images/halftone/smooth.png"; itemId: 1 }
    }
    ListModel {
        id: freeCurveModel
        ListElement { icon: "images/freecurve/hand.png"; itemId: 0 }
        ListElement { icon: "images/freecurve/morph.png"; itemId: 1 }
        ListElement { icon: "images/freecurve/norm.png"; itemId: 2 }
        ListElement { icon: "images/freecurve/quad.png"; itemId: 3 }
        ListElement { icon: "images/freecurve/hex.png"; itemId: 4 }
        ListElement { icon: "images/freecurve/circle.png"; itemId: 5 }
    }
    ListModel {
        id: outlinesModel
        ListElement { icon: "images/freecurve/hand.png"; itemId: 0 }
        ListElement { icon: "images/freecurve/morph.png"; itemId: 1 }
    }
    ListModel {
        id: curveCupModel
        ListElement { icon: "images/style_quad_cup.png"; itemId: 0 }
        ListElement { icon: "images/style_round_cup.png"; itemId: 1 }
    }

    Row {
        id: row
        width: 90
        x: 0
        layoutDirection: Qt.RightToLeft
        spacing: 0
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.leftMargin: 28
        anchors.topMargin: 0
        anchors.bottomMargin: 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.horizontalCenterOffset: 14

        SpinEdit {
            id: spinEdit
            objectName: "spinEdit"
            width: 60
            anchors.verticalCenter: parent.verticalCenter
            onEditingStarted: dataProvider.editStarted()
            onEditingFinished: {
                if (propertyEdit.selectionChanged)
                    return
                // A key pressed and the number shown before left in the field changes nothing:
                // no history step, no modified mark.
                var stored = shownValue(dataProvider.getDoubleValue(codeControl, propertyId),
                                        spinEdit.minValue, spinEdit.maxValue)
                if (spinEdit.formatted(spinEdit.validateValue(spinEdit.value))
                        === spinEdit.formatted(spinEdit.validateValue(stored)))
                    return
                dataProvider.setDoubleValue(codeControl, propertyId, spinEdit.value)
                dataProvider.notifyValuesChanged()
                dataProvider.editFinished()
            }
        }

        CheckBox {
            id: checkBox
            objectName: "checkBox"
            width: 76
            visible: false
            anchors.verticalCenter: parent.verticalCenter
            onEditingFinished: {
                dataProvider.setBoolValue(codeControl, propertyId, checkBox.checked)
                dataProvider.notifyValuesChanged()
                dataProvider.editFinished()
            }
        }

        Row {
            id: itemsListRow
            spacing: 1
            visible: false
            anchors.verticalCenter: parent.verticalCenter

            Image {
                id: itemsListIcon
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
            }

            ItemsListBox {
                id: itemsListBox
                objectName: "itemsListBox"
                width: 60
                visible: false
                anchors.verticalCenter: parent.verticalCenter
                onComboClicked: {
                    dataProvider.setIntValue(codeControl, propertyId, itemsListBox.selectedIndex)
                    dataProvider.notifyValuesChanged()
                    dataProvider.editFinished()
                }
            }
        }

        Image {
            id: icon
            objectName: "icon"
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    states: [
        State {
            name: "SPINEDIT"
            PropertyChanges { target: spinEdit; visible: true }
            PropertyChanges { target: checkBox; visible: false }
            PropertyChanges { target: itemsListBox; visible: false }
        },
        State {
            name: "CHECKBOX"
            PropertyChanges { target: spinEdit; visible: false }
            PropertyChanges { target: checkBox; visible: true }
            PropertyChanges { target: itemsListBox; visible: false }
        },
        State {
            name: "ITEMSLIST"
            PropertyChanges { target: spinEdit; visible: false }
            PropertyChanges { target: checkBox; visible: false }
            PropertyChanges { target: itemsListBox; visible: true }
        }
    ]
}
