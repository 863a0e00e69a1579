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
        anchors.fill: parent
        onClicked: templateItem.templateSelected(templateItem.itemIndex)
    }

    states: [
        State { name: "LINEAR"; PropertyChanges { target: templateIcon; source: "images/tmpl_lines.png" } },
        State { name: "SIGMOID"; PropertyChanges { target: templateIcon; source: "images/tmpl_sigmoids.png" } },
        State { name: "CIRCLES"; PropertyChanges { target: templateIcon; source: "images/tmpl_circles.png" } },
        State { name: "RADIAL"; PropertyChanges { target: templateIcon; source: "images/tmpl_radials.png" } },
        State { name: "SPIRAL"; PropertyChanges { target: templateIcon; source: "images/tmpl_spirales.png" } },
        State { name: "HALFTONE"; PropertyChanges { target: templateIcon; source: "images/tmpl_halftones.png" } },
        State { name: "WAREFRAMES"; PropertyChanges { target: templateIcon; source: "images/tmpl_wareframes.png" } },
        State { name: "PEANO"; PropertyChanges { target: templateIcon; source: "images/tmpl_peano.png" } },
        State { name: "TRACE"; PropertyChanges { target: templateIcon; source: "images/tmpl_trace.png" } },
        State { name: "PAINTING"; PropertyChanges { target: templateIcon; source: "images/tmpl_painting.png" } }
    ]
}
