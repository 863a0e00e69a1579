import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// The body of the PROPERTIES section: the template kind chooser over the notebook of the
// template parameter controls.
Rectangle {
    id: propertiesPanel
    color: "transparent"
    width: 200
    height: 280

    property DataProvider dataProvider

    TemplatesControl {
        id: templatesControl
        objectName: "templatesControl"
        y: 10
        width: 174
        height: 50
        anchors.horizontalCenter: parent.horizontalCenter
        visible: false
        dataProvider: propertiesPanel.dataProvider
    }

    // The name of the kind under the pointer, outside the chooser so that its clip keeps none of
    // it; the tip centres itself on this point.
    Item {
        id: kindTipAnchor
        x: templatesControl.x + templatesControl.hoveredX
        y: templatesControl.y + 36
        z: 2
        width: 0
        height: 17

        ToolTip {
            id: kindToolTip
            objectName: "kindToolTip"
            text: templatesControl.hoveredName
            visible: false
            onTextChanged: {
                if (text.length > 0)
                    show()
                else
                    hide()
            }
        }
    }

    NotebookPanel {
        id: notebookPanel
        objectName: "propertiesNotebook"
        y: templatesControl.height - 8
        width: parent.width
        height: parent.height - templatesControl.height
        dataProvider: propertiesPanel.dataProvider
    }
}
