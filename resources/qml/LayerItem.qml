import QtQuick 2.0
import com.solvenar.ModelItem 1.0

// The content of a layers row: the body of the row's kind, chosen by the state. Only that body
// is made: a row pays for one control, not for all three.
Item {
    id: layerItem
    objectName: "layerItem"
    width: 180
    height: 42
    state: "SECTION"

    property ModelItem modelItem

    Loader {
        id: body
        objectName: "body"
        anchors.fill: parent
        sourceComponent: layerItem.state === "FREEMESH" ? freemeshBody
                         : layerItem.state === "TEMPLATE" ? templateBody : sectionBody
    }

    Component {
        id: sectionBody
        SectionControl {
            objectName: "sectionControl"
            modelItem: layerItem.modelItem
        }
    }
    Component {
        id: freemeshBody
        FreemeshControl {
            objectName: "freemeshControl"
            modelItem: layerItem.modelItem
        }
    }
    Component {
        id: templateBody
        TemplateControl {
            objectName: "templateControl"
            modelItem: layerItem.modelItem
        }
    }

    states: [
        State { name: "SECTION" },
        State { name: "FREEMESH" },
        State { name: "TEMPLATE" }
    ]
}
