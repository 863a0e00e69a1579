import QtQuick 2.0
import com.solvenar.ModelItem 1.0

// The content of a layers row: the body of the row's kind, chosen by the state.
Item {
    id: layerItem
    objectName: "layerItem"
    width: 180
    height: 42
    state: "SECTION"

    property ModelItem modelItem

    SectionControl {
        id: sectionControl
        objectName: "sectionControl"
        anchors.fill: parent
        visible: false
        modelItem: layerItem.modelItem
    }
    FreemeshControl {
        id: freemeshControl
        objectName: "freemeshControl"
        anchors.fill: parent
        visible: false
        modelItem: layerItem.modelItem
    }
    TemplateControl {
        id: templateControl
        objectName: "templateControl"
        anchors.fill: parent
        visible: false
        modelItem: layerItem.modelItem
    }

    states: [
        State {
            name: "SECTION"
            PropertyChanges { target: sectionControl; visible: true }
            PropertyChanges { target: freemeshControl; visible: false }
            PropertyChanges { target: templateControl; visible: false }
        },
        State {
            name: "FREEMESH"
            PropertyChanges { target: sectionControl; visible: false }
            PropertyChanges { target: freemeshControl; visible: true }
            PropertyChanges { target: templateControl; visible: false }
        },
        State {
            name: "TEMPLATE"
            PropertyChanges { target: sectionControl; visible: false }
            PropertyChanges { target: freemeshControl; visible: false }
            PropertyChanges { target: templateControl; visible: true }
        }
    ]
}
