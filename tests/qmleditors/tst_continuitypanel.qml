import QtQuick 2.0
import QtTest 1.2
import com.solvenar.DataProvider 1.0

// The stand-alone panel of five continuity editors over a provider: its table button turns every
// editor between knobs and rows, each row showing its own code's band.
Item {
    id: host
    width: 260
    height: 360

    // What the properties dock gives the editors' lists by scope.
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
        name: "ContinuityPanel"
        when: windowShown

        function editorsOf(panel) {
            var out = []
            var stack = [panel]
            while (stack.length > 0) {
                var item = stack.pop()
                for (var i = 0; i < item.children.length; ++i) {
                    var child = item.children[i]
                    if (child.objectName === "continuityControl")
                        out.push(child)
                    else
                        stack.push(child)
                }
            }
            return out
        }

        function test_table_button_turns_all_five_editors() {
            var codes = []
            for (var c = 0; c < 5; ++c) {
                var code = 4294967296 + 20 + c
                codes.push(code)
                // Black 10 c + 20, white 200: the limits in their darkness form.
                var values = {
                    IsEnabled: true, SelectedPreview: false, ContinuityInverted: false,
                    ContinuityDownLimit: 255 - (10 * c + 20), ContinuityUpLimit: 55,
                    ContinuityBreakStyle: 0, Color: "#ffff0000"
                }
                for (var key in values)
                    provider.put(code, DataProvider[key], values[key])
            }
            warnings.take()
            var component = Qt.createComponent("qrc:/qml/resources/qml/ContinuityPanel.qml")
            compare(component.status, Component.Ready, component.errorString())
            var panel = createTemporaryObject(component, host,
                                              { dataProvider: provider, codeControls: codes })
            verify(panel !== null)
            compare(panel.width, 200)
            compare(panel.height, 320)
            waitForRendering(panel)
            wait(100)
            compare(warnings.take(), [])

            var caption = findChild(panel, "image1")
            compare(caption.status, Image.Ready)
            // Logical pixels, whichever of the two resolutions the screen takes.
            compare(caption.width, 62)
            compare(caption.height, 7)

            var editors = editorsOf(panel)
            compare(editors.length, 5)
            for (var i = 0; i < editors.length; ++i)
                compare(editors[i].state, "SLIDER")

            var button = findChild(panel, "tanleButton")
            verify(button !== null)
            // Right edge of the caption row, 12 pixels in.
            var p = button.mapToItem(panel, 0, 0)
            compare(p.x + button.width, 200 - 12)
            mouseClick(button, button.width / 2, button.height / 2)
            verify(button.checked)
            for (i = 0; i < editors.length; ++i) {
                compare(editors[i].state, "ROW", "editor " + i)
                compare(editors[i].codeControl, codes[i])
            }
            mouseClick(button, button.width / 2, button.height / 2)
            verify(!button.checked)
            for (i = 0; i < editors.length; ++i)
                compare(editors[i].state, "SLIDER", "editor " + i)
            compare(warnings.take(), [])
        }
    }
}
