import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// The template kind chooser: ten kind tiles in pages of five; the tile of the shown control's
// kind is ringed, and a click turns that control's templates into the clicked kind.
Item {
    id: templatesControl
    width: 104
    height: 40
    clip: true

    property DataProvider dataProvider
    property variant codeControl
    property int pageWidth: 35
    property int itemsOnPage: 5
    property int pagesCount: repeater.model.length / itemsOnPage
    property int currentIndex: -1
    property int page: -1
    // The tile under the pointer: its kind's name and its centre in this item's coordinates, for
    // the tool tip that the properties panel shows outside this clipped item.
    property string hoveredName: ""
    property real hoveredX: 0
    readonly property string currentName: currentIndex >= 0 && repeater.count > currentIndex
                                          ? repeater.itemAt(currentIndex).kindName : ""

    enabled: dataProvider ? dataProvider.getBoolValue(codeControl, DataProvider.IsEnabled) : false

    function getItemIndex(tmpl_type) {
        for (var i = 0; i < repeater.model.length; ++i) {
            if (repeater.model[i] === tmpl_type)
                return i
        }
        return -1
    }

    function isEditable() {
        return dataProvider.getBoolValue(codeControl, DataProvider.IsEnabled)
    }

    Connections {
        target: dataProvider
        function onPropertiesControlSelected(control_code) {
            if (control_code === 0) {
                templatesControl.visible = false
                return
            }
            // The kind arrives as an unsigned number; the tiles hold the enum's ints.
            var kind = Number(dataProvider.getVariantValue(control_code, DataProvider.TemplateType))
            var idx = getItemIndex(kind)
            if (idx < 0)
                return
            templatesControl.visible = true
            templatesControl.currentIndex = idx
            templatesControl.codeControl = control_code
        }
    }

    onCurrentIndexChanged: page = Math.floor(currentIndex / itemsOnPage)
    // The first page is placed, not slid to: the chooser's first code is announced while the
    // dock builds its controls, and a slide begun then never ran, leaving the first page shown
    // under the second page's lit dot.
    property bool placed: false
    onPageChanged: {
        rowAnim.to = 2 - pageWidth * itemsOnPage * page
        if (!placed) {
            placed = true
            rowAnim.stop()
            itemsRow.x = rowAnim.to
            return
        }
        rowAnim.start()
    }
    onEnabledChanged: opacity = enabled ? 1 : 0.6

    NumberAnimation {
        id: rowAnim
        target: itemsRow
        property: "x"
        to: 0
        duration: 600
        easing.type: Easing.OutQuart
    }

    Row {
        id: itemsRow
        objectName: "itemsRow"
        x: 2
        y: 2
        spacing: 6

        Repeater {
            id: repeater
            model: [DataProvider.Linear, DataProvider.Sigmoid, DataProvider.Circles,
                DataProvider.Radial, DataProvider.Spiral, DataProvider.Halftone,
                DataProvider.Wareframes, DataProvider.Peano, DataProvider.Trace,
                DataProvider.Painting]
            delegate: TemplateItem {
                templateId: modelData
                selected: index === templatesControl.currentIndex
                itemIndex: index
                onHoveredChanged: {
                    if (hovered) {
                        templatesControl.hoveredX = itemsRow.x + x + width / 2
                        templatesControl.hoveredName = kindName
                    } else if (templatesControl.hoveredName === kindName) {
                        templatesControl.hoveredName = ""
                    }
                }
                onTemplateSelected: {
                    if (!templatesControl.isEditable())
                        return
                    // The kind already shown changes nothing: no empty undo entry, no render.
                    if (selectedIndex === templatesControl.currentIndex)
                        return
                    templatesControl.currentIndex = selectedIndex
                    dataProvider.setVariantValue(templatesControl.codeControl,
                                                 DataProvider.TemplateType,
                                                 repeater.model[selectedIndex])
                    dataProvider.notifyValuesChanged()
                    dataProvider.editFinished()
                }
            }
        }
    }

    Text {
        id: kindCaption
        objectName: "kindCaption"
        x: 4
        y: itemsRow.height + 4
        height: 10
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 10
        color: "#dcdfe9"
        text: templatesControl.currentName
    }

    Row {
        id: navigatorRow
        objectName: "chooserDots"
        y: itemsRow.height + 4
        height: 20
        spacing: 10
        width: templatesControl.pagesCount * (10 + spacing) - spacing
        anchors.horizontalCenter: parent.horizontalCenter

        Repeater {
            id: pagesNavigator
            model: [0, 1]
            delegate: Item {
                width: 10
                height: 10
                Rectangle {
                    id: buttonRect
                    objectName: "chooserDot"
                    anchors.centerIn: parent
                    width: mouseArea.hovered ? 6 : 4
                    height: width
                    radius: mouseArea.hovered ? 3 : 2
                    color: templatesControl.page === index ? "lightgray" : "black"
                }
                MouseArea {
                    id: mouseArea
                    width: 15
                    height: 15
                    anchors.centerIn: buttonRect
                    hoverEnabled: true
                    property bool hovered: false
                    onEntered: {
                        if (templatesControl.isEditable())
                            hovered = true
                    }
                    onExited: hovered = false
                    onClicked: {
                        if (!templatesControl.isEditable())
                            return
                        templatesControl.page = index
                        hovered = false
                    }
                }
            }
        }
    }
}
