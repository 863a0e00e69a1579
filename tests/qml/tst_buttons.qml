import QtQuick 2.0
import QtTest 1.2
import "qrc:/qml/resources/qml"

Item {
    id: root
    width: 400
    height: 200

    // The row beneath the apply button, seen through its check mark until the first press.
    Rectangle {
        id: row
        x: 40
        y: 40
        width: 200
        height: 60
        color: "#204060"
    }

    Component {
        id: applyComponent
        ButtonApply {
            x: 20
            y: 20
            property int applies: 0
            onChangesApply: applies += 1
        }
    }

    Component {
        id: actionComponent
        ActionButton {
            x: 100
            y: 60
            iconSource: "qrc:/qml/resources/qml/images/spin_plus_n.png"
            iconDisabled: "qrc:/qml/resources/qml/images/spin_minus_n.png"
            property var clicks: []
            onClicked: clicks.push(checked)
        }
    }

    TestCase {
        name: "ButtonApply"
        when: windowShown

        function make() {
            var button = createTemporaryObject(applyComponent, row)
            verify(button !== null)
            return button
        }

        function grab(button) {
            waitForRendering(button)
            wait(50)
            windowGrab.grab(root)
            var ratio = windowGrab.ratio()
            compare(ratio, devicePixelRatio)
            return { ratio: ratio,
                     // Points of the 16 x 16 drawing, which starts at (1, 1) in the button.
                     at: function (lx, ly) { return windowGrab.pixel(button, 1 + lx, 1 + ly) } }
        }

        function test_disc_with_the_check_cut_out() {
            var button = make()
            var canvas = findChild(button, "buttonCanvas")
            compare(canvas.width, 16 * devicePixelRatio)
            compare(canvas.height, 16 * devicePixelRatio)
            mouseMove(root, 390, 190)
            var g = grab(button)
            windowGrab.save(artifactsDir + "/apply@" + g.ratio + "x.png")
            // The disc: white at 0.8 over the row's colour.
            var disc = g.at(8, 3)
            fuzzyCompare(disc.r * 255, 0.8 * 255 + 0.2 * 0x20, 6)
            fuzzyCompare(disc.b * 255, 0.8 * 255 + 0.2 * 0x60, 6)
            // Both arms of the check are open: the row shows.
            var shortArm = g.at(5.3, 9.1), longArm = g.at(9.5, 7.8)
            for (var c of [shortArm, longArm]) {
                fuzzyCompare(c.r * 255, 0x20, 6)
                fuzzyCompare(c.b * 255, 0x60, 6)
            }
            // Outside the disc as well.
            var corner = g.at(0.3, 0.3)
            fuzzyCompare(corner.b * 255, 0x60, 6)
        }

        function test_press_and_release_colours_and_one_signal_per_click() {
            var button = make()
            mousePress(button, 9, 9)
            compare(String(button.color), "#1a1b26")
            mouseRelease(button, 9, 9)
            compare(String(button.color), "#3a3c49")
            compare(button.applies, 1)
            mouseClick(button, 9, 9)
            compare(button.applies, 2)
            // Through the check mark the pressed face shows now.
            mouseMove(root, 390, 190)
            var c = grab(button).at(9.5, 7.8)
            fuzzyCompare(c.r * 255, 0x3a, 6)
            fuzzyCompare(c.b * 255, 0x49, 6)
        }

        function test_release_outside_emits_nothing() {
            var button = make()
            mousePress(button, 9, 9)
            mouseMove(button, 60, 60)
            mouseRelease(button, 60, 60)
            compare(button.applies, 0)
            compare(String(button.color), "#3a3c49")
        }
    }

    TestCase {
        name: "ActionButton"
        when: windowShown

        function make(properties) {
            var button = createTemporaryObject(actionComponent, root, properties || {})
            verify(button !== null)
            mouseMove(root, 390, 190)
            return button
        }
        function face(button) { return String(findChild(button, "buttonRect").color) }

        function test_state_colours() {
            var button = make()
            compare(button.state, "DISABLED")
            compare(face(button), "#00000000")
            verify(!findChild(button, "icon").visible)
            verify(findChild(button, "disabledIcon").visible)
            button.setEnabled(true)
            compare(button.state, "RELEASED")
            compare(face(button), "#00000000")
            verify(findChild(button, "icon").visible)
            mouseMove(button, 18, 18)
            compare(button.state, "HOVERED")
            compare(face(button), "#2d3139")
            mousePress(button, 18, 18)
            compare(button.state, "PRESSED")
            compare(face(button), "#000000")
            mouseRelease(button, 18, 18)
            compare(button.state, "HOVERED")
            button.checked = true
            compare(button.state, "CHECKED")
            compare(face(button), "#1a1e26")
            mouseMove(root, 390, 190)
            compare(button.state, "RELEASED")
            compare(face(button), "#1a1e26")
            // Disabling a checked button unchecks it and leaves a transparent face.
            button.setEnabled(false)
            verify(!button.checked)
            compare(button.state, "DISABLED")
            compare(face(button), "#00000000")
        }

        function test_checkable_click_toggles_before_clicked() {
            var button = make({ checkable: true })
            button.setEnabled(true)
            mouseClick(button, 18, 18)
            compare(button.clicks, [true])
            compare(button.state, "HOVERED")
            compare(face(button), "#1a1e26")
            mouseClick(button, 18, 18)
            compare(button.clicks, [true, false])
            compare(face(button), "#2d3139")
        }

        function test_disabled_ignores_the_pointer() {
            var button = make({ toolTipText: "Add layer" })
            mouseMove(button, 18, 18)
            mouseClick(button, 18, 18)
            wait(1300)
            compare(button.clicks, [])
            compare(button.state, "DISABLED")
            verify(!findChild(button, "toolTip").visible)
        }

        function test_tool_tip_after_a_second_and_back_on_screen() {
            var button = make({ x: 5, toolTipText: "Remove the selected objects" })
            button.setEnabled(true)
            var tip = findChild(button, "toolTip")
            verify(tip.width > 36)
            var before = tip.mapToItem(null, 0, 0).x
            verify(before < 0, before)
            mouseMove(button, 18, 18)
            wait(800)
            verify(!tip.visible)
            tryCompare(tip, "visible", true, 1000)
            compare(tip.x, -before)
            verify(tip.mapToItem(null, 0, 0).x > 0)
            // A press hides it again.
            mousePress(button, 18, 18)
            tryCompare(tip, "visible", false, 1000)
            mouseRelease(button, 18, 18)
        }

        function test_leaving_before_a_second_shows_no_tool_tip() {
            var button = make({ toolTipText: "Lock" })
            button.setEnabled(true)
            mouseMove(button, 18, 18)
            wait(600)
            mouseMove(root, 390, 190)
            wait(800)
            verify(!findChild(button, "toolTip").visible)
        }
    }
}
