import QtQuick 2.0
import QtTest 1.2
import "qrc:/qml/resources/qml"

Item {
    id: root
    width: 300
    height: 200

    Component {
        id: checkComponent
        CheckBox {
            x: 40
            y: 60
            width: 76
            text: "Auto"
            property var finished: []
            onEditingFinished: finished.push(checked)
        }
    }

    Component {
        id: tipComponent
        Item {
            x: 100
            y: 100
            width: 60
            height: 20
            property alias tip: toolTip
            ToolTip { id: toolTip; objectName: "toolTip"; visible: false; text: ""; y: -20 }
        }
    }

    TestCase {
        name: "CheckBox"
        when: windowShown

        function make() {
            var box = createTemporaryObject(checkComponent, root)
            verify(box !== null)
            return box
        }

        function test_outside_checked_emits_nothing() {
            var box = make()
            box.checked = true
            compare(box.state, "CHECKED")
            compare(String(findChild(box, "imageCheck").source),
                    "qrc:/qml/resources/qml/images/soda/check_box_checked.png")
            box.checked = false
            compare(box.state, "UNCHECKED")
            compare(box.finished, [])
        }

        function test_click_toggles_then_emits() {
            var box = make()
            mouseClick(box, 8, 10)
            compare(box.finished, [true])
            mouseClick(box, 8, 10)
            compare(box.finished, [true, false])
            compare(box.state, "UNCHECKED")
        }

        function test_click_on_the_label_toggles_data() {
            return [
                { tag: "short label", text: "Auto" },
                // Wider than the box's 76 px: the end of the text still toggles.
                { tag: "label past the box", text: "Expand lines evenly" },
            ]
        }
        function test_click_on_the_label_toggles(data) {
            var box = make()
            var label = findChild(box, "textInput")
            box.text = data.text
            verify(label.readOnly)
            mouseClick(label, 3, 5)
            compare(box.finished, [true])
            compare(box.state, "CHECKED")
            mouseClick(label, label.width - 2, 5)
            compare(box.finished, [true, false])
            compare(box.state, "UNCHECKED")
            compare(label.text, data.text)
        }

        function test_hover_lights_the_picture() {
            var box = make()
            mouseMove(root, 290, 190)
            compare(findChild(box, "imageCheck").opacity, 0.8)
            mouseMove(box, 8, 10)
            compare(findChild(box, "imageCheck").opacity, 1)
            mouseMove(root, 290, 190)
            compare(findChild(box, "imageCheck").opacity, 0.8)
        }

        function test_tool_tip_on_hover() {
            var box = make()
            box.toolTipText = "Auto radius"
            mouseMove(root, 290, 190)
            mouseMove(box, 8, 10)
            tryCompare(findChild(box, "toolTip"), "visible", true, 2000)
            mouseMove(root, 290, 190)
            tryCompare(findChild(box, "toolTip"), "visible", false, 1000)
        }
    }

    TestCase {
        name: "ToolTip"
        when: windowShown

        function make() {
            var host = createTemporaryObject(tipComponent, root)
            verify(host !== null)
            return host.tip
        }

        function test_two_shows_within_100_ms_show_once() {
            var tip = make()
            tip.text = "Interval"
            var shown = []
            var start = Date.now()
            tip.visibleChanged.connect(function () { if (tip.visible) shown.push(Date.now() - start) })
            tip.show()
            wait(70)
            tip.show()
            tryCompare(tip, "state", "SHOWED", 500)
            tryCompare(tip, "opacity", 1, 500)
            compare(shown.length, 1)
            // Counted from the first call: the second did not restart the delay.
            verify(shown[0] >= 95 && shown[0] < 165, shown)
        }

        function test_hide_fades_out_then_goes_invisible() {
            var tip = make()
            tip.show()
            tryCompare(tip, "opacity", 1, 600)
            tip.hide()
            wait(50)
            compare(tip.state, "SHOWED")
            tryCompare(tip, "state", "HIDDEN", 300)
            verify(tip.visible)
            tryCompare(tip, "visible", false, 600)
            compare(tip.opacity, 0)
        }

        function test_show_cancels_a_pending_hide() {
            var tip = make()
            tip.show()
            tryCompare(tip, "opacity", 1, 600)
            tip.hide()
            wait(40)
            tip.show()
            wait(300)
            compare(tip.state, "SHOWED")
            compare(tip.opacity, 1)
        }

        function test_growing_text_stays_centred() {
            var tip = make()
            tip.text = "a"
            fuzzyCompare(tip.x + tip.width / 2, 30, 0.5)
            tip.text = "a much longer tool tip"
            verify(tip.width > 60)
            fuzzyCompare(tip.x + tip.width / 2, 30, 0.5)
            compare(tip.height, 17)
        }
    }
}
