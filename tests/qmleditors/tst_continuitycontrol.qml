import QtQuick 2.0
import QtTest 1.2
import com.solvenar.DataProvider 1.0
import "qrc:/qml/resources/qml"

Item {
    id: groupPanel
    width: 400
    height: 300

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

    Component {
        id: editorComponent
        ContinuityControl { x: 100; y: 40 }
    }

    TestCase {
        name: "ContinuityControl"
        when: windowShown

        readonly property real code: 4294967296 + 1

        // The views cross-fade when the editor's state changes: settled once its transition has
        // run and no view is part-way, however long a loaded machine stretches the fade.
        function settle(editor) {
            tryVerify(function () {
                if (editor.transitions[0].running)
                    return false
                for (var i = 0; i < editor.children.length; ++i) {
                    var opacity = editor.children[i].opacity
                    if (opacity > 0 && opacity < 1)
                        return false
                }
                return true
            }, 5000, "the views' fade ended")
        }

        function make(changes) {
            var values = {
                IsEnabled: true, SelectedPreview: false, ContinuityInverted: false,
                ContinuityDownLimit: 170, ContinuityUpLimit: 85, ContinuityBreakStyle: 0,
                Color: "#ffff0000"
            }
            for (var key in changes)
                values[key] = changes[key]
            for (key in values)
                provider.put(code, DataProvider[key], values[key])
            var editor = createTemporaryObject(editorComponent, groupPanel,
                                               { dataProvider: provider, codeControl: code })
            verify(editor !== null)
            waitForRendering(editor)
            settle(editor)
            // The row fades out at creation; a loaded machine may stretch the fade.
            if (editor.state === "SLIDER")
                tryCompare(findChild(editor, "continuityRow"), "visible", false, 1000)
            return editor
        }

        function part(editor, name) {
            var item = findChild(editor, name)
            verify(item !== null, name)
            return item
        }

        function entry(name, key, value) {
            return name + " " + code + " " + key + (value === undefined ? "" : " " + value)
        }

        function drag(item, dx) {
            var p = item.mapToItem(groupPanel, item.width / 2, item.height / 2)
            mousePress(groupPanel, p.x, p.y)
            mouseMove(groupPanel, p.x + dx / 2, p.y)
            mouseMove(groupPanel, p.x + dx, p.y)
            mouseRelease(groupPanel, p.x + dx, p.y)
        }

        function typeInto(editor, name, digits) {
            var field = findChild(part(editor, name), "textInput")
            mouseClick(field, 2, 5)
            verify(field.activeFocus)
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (var i = 0; i < digits.length; ++i)
                keyClick(Qt.Key_0 + Number(digits[i]))
            keyClick(Qt.Key_Return)
        }

        function init() {
            dataServer.setGate(false)
            provider.setViewMode(0)
            provider.setRefreshOnWrite(false)
            provider.clearLog()
        }

        function cleanup() {
            compare(warnings.take(), [])
        }

        function test_black_knob_past_the_white_one_writes_the_inverted_band() {
            var editor = make()
            var black = part(editor, "buttonBlack")
            compare(black.x, 63)
            compare(part(editor, "buttonWhite").x, 121)
            provider.setRefreshOnWrite(true)
            provider.clearLog()
            drag(black, 75)
            compare(provider.actions(), [
                "editStarted",
                entry("setBoolValue", "ContinuityInverted", true),
                entry("setDoubleValue", "ContinuityDownLimit", 85),
                entry("setDoubleValue", "ContinuityUpLimit", 60),
                "notifyValuesChanged",
                "editFinished"])
            // Read back: the knobs stay where the user left them.
            compare(part(editor, "continuitySlider").blackValue, 195)
            compare(part(editor, "continuitySlider").whiteValue, 170)
        }

        function test_row_apply_writes_ordered_limits_then_the_flag_and_the_style() {
            var editor = make()
            var heights = []
            editor.itemHeightChanged.connect(function () {
                heights.push([editor.height, provider.actions().length])
            })
            editor.doChangeEditMode()
            compare(editor.state, "ROW")
            settle(editor)
            typeInto(editor, "editDown", "200")
            typeInto(editor, "editUp", "40")
            provider.clearLog()
            mouseClick(part(editor, "buttonApply"), 9, 9)
            compare(editor.state, "SLIDER")
            compare(provider.actions(), [
                entry("setDoubleValue", "ContinuityDownLimit", 215),
                entry("setDoubleValue", "ContinuityUpLimit", 55),
                entry("setBoolValue", "ContinuityInverted", false),
                entry("setIntValue", "ContinuityBreakStyle", 0),
                "notifyValuesChanged",
                "editFinished"])
            // The height is reported before the row writes.
            compare(heights[1], [32, 0])
            compare(heights[0][0], 64)
            // The values change places on the way back.
            compare(part(editor, "continuitySlider").blackValue, 40)
            compare(part(editor, "continuitySlider").whiteValue, 200)
        }

        function test_break_style_list_follows_the_style_data() {
            return [
                { tag: "hard", style: 0, enabled: true, index: 0 },
                { tag: "fading", style: 1, enabled: true, index: 1 },
                { tag: "none", style: -1, enabled: false, index: 0 },
                { tag: "unknown", style: 7, enabled: true, index: 0 },
            ]
        }
        function test_break_style_list_follows_the_style(data) {
            var editor = make({ ContinuityBreakStyle: data.style })
            editor.doChangeEditMode()
            var list = part(editor, "breakStyleListBox")
            compare(list.enabled, data.enabled)
            compare(list.selectedIndex, data.index)
            // Written back unchanged after another edit.
            part(editor, "continuityRow").valueChanged = true
            provider.clearLog()
            editor.doChangeEditMode()
            compare(provider.actions()[3], entry("setIntValue", "ContinuityBreakStyle", data.style))
        }

        // After an undo the row shows the document's inversion and style, so an apply never
        // writes the old ones back.
        function test_refresh_fills_every_row_field() {
            var editor = make()
            editor.doChangeEditMode()
            provider.put(code, DataProvider.ContinuityInverted, true)
            provider.put(code, DataProvider.ContinuityBreakStyle, 1)
            provider.notifyValuesChanged()
            var row = part(editor, "continuityRow")
            verify(row.inverted)
            compare(row.breakStyle, 1)
            compare(part(editor, "gradientListBox").selectedIndex, 1)
        }

        function test_view_mode_goes_to_its_state_and_stays_there() {
            var editor = make()
            editor.doChangeEditMode()
            compare(editor.state, "ROW")
            part(editor, "continuityRow").valueChanged = true
            provider.clearLog()
            // Already in the mode's state: nothing moves, nothing is written.
            provider.setViewMode(2)
            compare(editor.state, "ROW")
            compare(provider.actions(), [])
            provider.setViewMode(1)
            compare(editor.state, "SLIDER")
            compare(editor.height, 32)
            compare(provider.actions().length, 6)
            provider.setViewMode(1)
            compare(editor.state, "SLIDER")
        }

        function test_limits_beyond_the_scale_put_the_knobs_at_a_bound() {
            var editor = make({ ContinuityDownLimit: NaN, ContinuityUpLimit: -40 })
            var slider = part(editor, "continuitySlider")
            compare(slider.blackValue, 0)
            compare(slider.whiteValue, 255)
            compare(part(editor, "buttonBlack").x, 5)
            compare(part(editor, "buttonWhite").x, 179)
        }

        function shade(slider, x, y) {
            return devicePixels.at(slider, x + 0.5, y + 0.5)
        }

        function test_band_between_the_knob_centres_data() {
            return [
                { tag: "white right", inverted: false, from: 71, to: 129 },
                { tag: "white left", inverted: true, from: 71, to: 129 },
            ]
        }
        // Black 85 and white 170 put the knob centres at 71 and 129; the band runs between them
        // from y 8 to 15 in either order.
        function test_band_between_the_knob_centres(data) {
            var editor = make({ ContinuityInverted: data.inverted })
            var slider = part(editor, "continuitySlider")
            if (data.inverted)
                verify(slider.blackValue > slider.whiteValue)
            part(editor, "buttonBlack").visible = false
            part(editor, "buttonWhite").visible = false
            verify(devicePixels.grabSettled(slider), "the drawing kept changing")
            verify(devicePixels.saveAs("continuity-band-" + data.tag.replace(" ", "-") + "@"
                                       + scaleName + ".png"))
            for (var x = data.from; x < data.to; x += 6) {
                compare(shade(slider, x, 8), "#ffff0000", "top row at " + x)
                compare(shade(slider, x, 14), "#ffff0000", "bottom row at " + x)
                compare(shade(slider, x, 7), "#ff3a3d48", "above at " + x)
                verify(shade(slider, x, 15) !== "#ffff0000", "below at " + x)
            }
            verify(shade(slider, data.from - 2, 11) !== "#ffff0000")
            verify(shade(slider, data.to + 1, 11) !== "#ffff0000")
        }

        function test_pictures_have_their_sizes() {
            var sizes = { "slider_button_cup_white_17x19_1": [17, 19],
                          "slider_button_cup_black_17x19_1": [17, 19],
                          "curv_hard_break": [26, 13], "curv_loss_null": [26, 13] }
            for (var name in sizes) {
                var base = ":/qml/resources/qml/images/" + name
                var w = sizes[name][0]
                var h = sizes[name][1]
                compare(devicePixels.storedSize(base + ".png"), Qt.size(w, h), name)
                compare(devicePixels.storedSize(base + "@2x.png"), Qt.size(2 * w, 2 * h), name)
            }
        }
    }
}
