import QtQuick 2.0
import QtTest 1.2
import com.solvenar.DataProvider 1.0

// Each file of the thickness, dashes, bas-relief, mask, continuity, style and colour editors,
// loaded on its own in a host that gives the names the files reach by scope, as the properties
// dock does: the provider and control code of an enclosing editor and the dock's drop-down.
Item {
    id: groupPanel
    width: 400
    height: 300

    property DataProvider dataProvider: provider
    property variant codeControl: 4294967296 + 7

    Item {
        id: dropDown
        visible: false
        signal chosedItem(int index)
        signal closed()
        ListView {
            id: dropDownListView
            anchors.fill: parent
            delegate: Item { width: 24; height: 20 }
        }
    }

    DataProvider { id: provider }

    TestCase {
        name: "EditorFiles"
        when: windowShown

        function test_file_loads_without_warnings_data() {
            var files = ["ThicknessControl.qml", "ThicknessSlider.qml", "ThicknessRow.qml",
                         "ThicknessGradientBox.qml", "OffPanel.qml", "SmoothCanvas.qml",
                         "DashesControl.qml",
                         "DashesSlider.qml", "DashesRow.qml", "DashesGradientBox.qml",
                         "BasreliefControl.qml", "BasreliefSlider.qml", "BasreliefRow.qml",
                         "MaskControl.qml", "MaskSlider.qml", "MaskRow.qml",
                         "ContinuityControl.qml", "ContinutySlider.qml", "ContinuityRow.qml",
                         "GradientListBox.qml", "StyleControl.qml", "StyleSlider.qml",
                         "StyleRow.qml", "ColorControl.qml", "ColorSlider.qml", "ColorRow.qml"]
            var rows = []
            for (var i = 0; i < files.length; ++i)
                rows.push({ tag: files[i], file: files[i] })
            return rows
        }
        function test_file_loads_without_warnings(data) {
            provider.put(codeControl, DataProvider.IsEnabled, true)
            provider.put(codeControl, DataProvider.Color, "#ff000000")
            warnings.take()
            var component = Qt.createComponent("qrc:/qml/resources/qml/" + data.file)
            compare(component.status, Component.Ready, component.errorString())
            var properties = { x: 20, y: 20, width: 200, height: 32 }
            if (data.file.indexOf("Control.qml") > 0) {
                properties.dataProvider = provider
                properties.codeControl = codeControl
            }
            var holder = createTemporaryObject(holderComponent, groupPanel)
            var object = component.createObject(holder, properties)
            verify(object !== null)
            waitForRendering(holder)
            // Let pictures load and canvases paint: their faults arrive as warnings too.
            wait(100)
            compare(warnings.take(), [])
            // A row builds its fields when first shown: they load under the same watch.
            if (object.needed !== undefined) {
                object.needed = true
                verify(findChild(object, "buttonApply") !== null
                       || findChild(object, "buttonApply1") !== null
                       || findChild(object, "colorStrip") !== null, "row fields")
                waitForRendering(holder)
                wait(100)
                compare(warnings.take(), [])
            }
            object.destroy()
        }
    }

    Component {
        id: holderComponent
        Item { width: 240; height: 72 }
    }
}
