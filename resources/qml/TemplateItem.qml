import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// One tile of the template kind chooser.
Item {
    id: templateItem
    width: 29
    height: 33
    opacity: 0.9

    property int itemIndex
    property int templateId
    property bool selected
    // The kind's name as the user reads it (the chooser's caption and tool tip).
    property string kindName: ""
    readonly property bool hovered: tileMouseArea.containsMouse

    signal templateSelected(int selectedIndex)

    onSelectedChanged: selectedColor.visible = selected
    onTemplateIdChanged: {
        var names = {}
        names[DataProvider.Linear] = "LINEAR"
        names[DataProvider.Sigmoid] = "SIGMOID"
        names[DataProvider.Circles] = "CIRCLES"
        names[DataProvider.Radial] = "RADIAL"
        names[DataProvider.Spiral] = "SPIRAL"
        names[DataProvider.Halftone] = "HALFTONE"
        names[DataProvider.Wareframes] = "WAREFRAMES"
        names[DataProvider.Peano] = "PEANO"
        names[DataProvider.Trace] = "TRACE"
        names[DataProvider.Painting] = "PAINTING"
        if (names[templateId] !== undefined)
            state = names[templateId]
    }

    states: [
        State { name: "LINEAR"; PropertyChanges { target: templateIcon; source: "images/tmpl_lines.png" }
            PropertyChanges { target: templateItem; kindName: qsTr("Linear") } },
        State { name: "SIGMOID"; PropertyChanges { target: templateIcon; source: "images/tmpl_sigmoids.png" }
            PropertyChanges { target: templateItem; kindName: qsTr("Sigmoid") } },
        State { name: "CIRCLES"; PropertyChanges { target: templateIcon; source: "images/tmpl_circles.png" }
            PropertyChanges { target: templateItem; kindName: qsTr("Circles") } },
        State { name: "RADIAL"; PropertyChanges { target: templateIcon; source: "images/tmpl_radials.png" }
            PropertyChanges { target: templateItem; kindName: qsTr("Radial") } },
        State { name: "SPIRAL"; PropertyChanges { target: templateIcon; source: "images/tmpl_spirales.png" }
            PropertyChanges { target: templateItem; kindName: qsTr("Spiral") } },
        State { name: "HALFTONE"; PropertyChanges { target: templateIcon; source: "images/tmpl_halftones.png" }
            PropertyChanges { target: templateItem; kindName: qsTr("Halftone") } },
        State { name: "WAREFRAMES"; PropertyChanges { target: templateIcon; source: "images/tmpl_wareframes.png" }
            PropertyChanges { target: templateItem; kindName: qsTr("Wireframes") } },
        State { name: "PEANO"; PropertyChanges { target: templateIcon; source: "images/tmpl_peano.png" }
            PropertyChanges { target: templateItem; kindName: qsTr("Peano") } },
        State { name: "TRACE"; PropertyChanges { target: templateIcon; source: "images/tmpl_trace.png" }
            PropertyChanges { target: templateItem; kindName: qsTr("Trace") } },
        State { name: "PAINTING"; PropertyChanges { target: templateIcon; source: "images/tmpl_painting.png" }
            PropertyChanges { target: templateItem; kindName: qsTr("Painting") } }
    ]

    Rectangle {
        id: selectedColor
        objectName: "selectedColor"
        x: -1.5
        y: devicePixelRatio === 2 ? 0 : -0.5
        width: 32
        height: 32
        radius: 16.5
        color: "transparent"
        border.width: 2
        border.color: "white"
        visible: false
    }

    Image {
        id: templateIcon
        objectName: "templateIcon"
        anchors.centerIn: parent
    }

    MouseArea {
        id: tileMouseArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: templateItem.templateSelected(templateItem.itemIndex)
    }
}
