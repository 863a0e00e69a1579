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

    NotebookPanel {
        id: notebookPanel
        objectName: "propertiesNotebook"
        y: templatesControl.height - 8
        width: parent.width
        height: parent.height - templatesControl.height
        dataProvider: propertiesPanel.dataProvider
    }
}
