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
        StyleControl { x: 100; y: 40 }
    }

    TestCase {
        name: "StyleControl"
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
                IsEnabled: true, SelectedPreview: false, TerminalNodes: 2.5,
                TerminalNodesMax: 5, SmoothThickness: 10, ThicknessCurvature: 1, CurveCup: 0,
                ThickCup: 1, Color: "#ffff0000"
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
                tryCompare(findChild(editor, "styleRow"), "visible", false, 1000)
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

        function typeInto(editor, name, text) {
            var field = findChild(part(editor, name), "textInput")
            mouseClick(field, 2, 5)
            verify(field.activeFocus)
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i] === "." ? Qt.Key_Period : Qt.Key_0 + Number(text[i]))
            keyClick(Qt.Key_Return)
        }

        // Opens a list of the row and picks an entry, as the dock's drop-down does.
        function choose(editor, listName, index) {
            // The row takes clicks once it has faded in.
            tryCompare(part(editor, "styleRow"), "opacity", 1, 1000)
            var list = part(editor, listName)
            mouseClick(list, list.width / 2, list.height / 2)
            verify(list.activeConnections)
            dropDown.chosedItem(index)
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

        function test_either_knob_writes_the_terminal_length_then_the_smoothing_data() {
            return [
                { tag: "terminal", knob: "buttonTerminal", dx: 37, terminal: 5, smooth: 10 },
                { tag: "smoothing", knob: "buttonSmooth", dx: -37, terminal: 2.5, smooth: 0 },
            ]
        }
        function test_either_knob_writes_the_terminal_length_then_the_smoothing(data) {
            var editor = make()
            compare(part(editor, "buttonTerminal").x, 42)
            compare(part(editor, "buttonSmooth").x, 42)
            provider.setRefreshOnWrite(true)
            provider.clearLog()
            drag(part(editor, data.knob), data.dx)
            compare(provider.actions(), [
                "editStarted",
                "beginStep TerminalNodes",
                entry("setDoubleValue", "TerminalNodes", data.terminal),
                entry("setIntValue", "SmoothThickness", data.smooth),
                "endStep",
                "notifyValuesChanged",
                "editFinished"])
        }

        function test_terminal_knob_spans_up_to_the_bound_data() {
            return [
                { tag: "default", max: 5 },
                { tag: "setting 2", max: 2 },
            ]
        }
        function test_terminal_knob_spans_up_to_the_bound(data) {
            var editor = make({ TerminalNodes: 1, TerminalNodesMax: data.max })
            var knob = part(editor, "buttonTerminal")
            compare(knob.maxValue, data.max)
            compare(knob.x, 5 + 74 * 1 / data.max)
            compare(part(editor, "styleRow").terminalNodesMax, data.max)
            provider.clearLog()
            drag(knob, 100)
            compare(provider.actions()[2], entry("setDoubleValue", "TerminalNodes", data.max))
            // The row's field, built on the switch, takes the same bound.
            editor.doChangeEditMode()
            compare(part(editor, "editTerminalNodes").maxValue, data.max)
        }

        function test_row_writes_its_five_values_in_order() {
            var editor = make()
            var heights = []
            editor.itemHeightChanged.connect(function () {
                heights.push([editor.height, provider.actions().length])
            })
            editor.doChangeEditMode()
            compare(editor.state, "ROW")
            compare(editor.height, 64)
            settle(editor)
            compare(part(editor, "curvatureListBox").selectedIndex, 1)
            compare(part(editor, "thickCupListBox").selectedIndex, 1)
            choose(editor, "curveCupListBox", 1)
            typeInto(editor, "editSmoothNodes", "14")
            provider.clearLog()
            mouseClick(part(editor, "buttonApply"), 9, 9)
            compare(editor.state, "SLIDER")
            compare(provider.actions(), [
                "beginStep TerminalNodes",
                entry("setDoubleValue", "TerminalNodes", 2.5),
                entry("setIntValue", "SmoothThickness", 14),
                entry("setIntValue", "ThicknessCurvature", 1),
                entry("setIntValue", "CurveCup", 1),
                entry("setIntValue", "ThickCup", 1),
                "endStep",
                "notifyValuesChanged",
                "editFinished"])
            // The height is reported before the row writes.
            compare(heights, [[64, 0], [32, 0]])
        }

        function test_row_and_back_without_an_edit_writes_nothing() {
            var editor = make()
            editor.doChangeEditMode()
            editor.doChangeEditMode()
            compare(editor.state, "SLIDER")
            compare(provider.actions(), [])
        }

        // An undo while the row is on show: the row shows the document's values, so an apply
        // never writes the old ones back; edits not applied yet stay.
        function test_refresh_fills_the_row_unless_it_holds_edits() {
            var editor = make()
            editor.doChangeEditMode()
            var row = part(editor, "styleRow")
            provider.put(code, DataProvider.CurveCup, 1)
            provider.put(code, DataProvider.SmoothThickness, 3)
            provider.notifyValuesChanged()
            compare(row.curveCup, 1)
            compare(row.smoothThickness, 3)
            compare(part(editor, "curveCupListBox").selectedIndex, 1)
            choose(editor, "thickCupListBox", 0)
            provider.put(code, DataProvider.ThickCup, 1)
            provider.notifyValuesChanged()
            compare(row.thickCup, 0)
        }

        function test_view_mode_two_shows_a_filled_row_at_its_height() {
            provider.setViewMode(2)
            var editor = make()
            compare(editor.state, "ROW")
            compare(editor.height, 64)
            compare(part(editor, "styleRow").smoothThickness, 10)
            provider.setViewMode(1)
            compare(editor.state, "SLIDER")
            compare(editor.height, 32)
        }

        // Values from a damaged file: the knob waits at its end and every value goes back as
        // it came, with no number made up on the way.
        function test_values_beyond_the_ranges_are_kept() {
            var editor = make({ TerminalNodes: 1e300, CurveCup: -3, ThickCup: 7,
                                SmoothThickness: 90 })
            compare(part(editor, "buttonTerminal").x, 79)
            compare(part(editor, "buttonSmooth").x, 79)
            editor.doChangeEditMode()
            compare(part(editor, "curveCupListBox").selectedIndex, 0)
            compare(part(editor, "thickCupListBox").selectedIndex, 0)
            choose(editor, "curvatureListBox", 2)
            provider.clearLog()
            editor.doChangeEditMode()
            compare(provider.actions(), [
                "beginStep TerminalNodes",
                entry("setDoubleValue", "TerminalNodes", 1e300),
                entry("setIntValue", "SmoothThickness", 90),
                entry("setIntValue", "ThicknessCurvature", 2),
                entry("setIntValue", "CurveCup", -3),
                entry("setIntValue", "ThickCup", 7),
                "endStep",
                "notifyValuesChanged",
                "editFinished"])
        }

        function test_locked_objects_dim_the_editor_and_keep_its_view() {
            var editor = make({ IsEnabled: false })
            compare(editor.opacity, 0.6)
            editor.doChangeEditMode()
            compare(editor.state, "SLIDER")
        }

        function channels(hex) {
            // "#aarrggbb"
            return [parseInt(hex.substr(3, 2), 16), parseInt(hex.substr(5, 2), 16),
                    parseInt(hex.substr(7, 2), 16)]
        }

        function shade(slider, x, y) {
            return devicePixels.at(slider, x + 0.5, y + 0.5)
        }

        function near(slider, x, y, rgb, tolerance, what) {
            var c = channels(shade(slider, x, y))
            for (var i = 0; i < 3; ++i)
                verify(Math.abs(c[i] - rgb[i]) <= tolerance,
                       what + " at " + x + "," + y + ": " + shade(slider, x, y))
        }

        // The knob stands at x 42, its centre at 50: the wedge runs from the tip at (8, 12) to
        // the knob centre, where it is 7 high (8.5 to 15.5), then on as a bar to x 92.
        function test_wedge_reaches_the_knob_centre_and_widens() {
            var editor = make()
            var slider = part(editor, "styleSlider")
            part(editor, "buttonTerminal").visible = false
            part(editor, "buttonSmooth").visible = false
            verify(devicePixels.grabSettled(slider), "the drawing kept changing")
            verify(devicePixels.saveAs("style-wedge@" + scaleName + ".png"))
            var red = [255, 0, 0]
            var bar = [0x3a, 0x3d, 0x48]
            for (var x = 52; x < 90; x += 6) {
                near(slider, x, 9, red, 0, "bar top")
                near(slider, x, 14, red, 0, "bar bottom")
                near(slider, x, 7, bar, 0, "above the bar")
                near(slider, x, 16, bar, 0, "below the bar")
            }
            // Half way to the knob centre the wedge is half as high: 3.5 around the middle.
            near(slider, 29, 12, red, 0, "wedge middle")
            near(slider, 29, 11, red, 0, "wedge middle")
            near(slider, 29, 8, bar, 0, "above the wedge")
            near(slider, 29, 15, bar, 0, "below the wedge")
            near(slider, 4, 12, bar, 8, "before the tip")
        }

        // The sample stroke of the smoothing half, in the strokes' colour, begins at (12, 12) of
        // its half and runs down to (16, 16).
        function test_smoothing_glyph_in_the_strokes_colour() {
            var editor = make({ Color: "#ff00ff00" })
            var slider = part(editor, "styleSlider")
            part(editor, "buttonSmooth").visible = false
            verify(devicePixels.grabSettled(slider), "the drawing kept changing")
            verify(devicePixels.saveAs("style-smoothing@" + scaleName + ".png"))
            near(slider, 114, 14, [0, 255, 0], 90, "on the stroke")
            near(slider, 114, 9, [0x3a, 0x3d, 0x48], 0, "beside the stroke")
            // A new colour from the document repaints both drawings.
            provider.put(code, DataProvider.Color, "#ff0000ff")
            provider.notifyValuesChanged()
            verify(devicePixels.grabSettled(slider), "the drawing kept changing")
            near(slider, 114, 14, [0, 0, 255], 90, "stroke in the new colour")
            near(slider, 70, 12, [0, 0, 255], 0, "bar in the new colour")
        }

        function test_pictures_have_their_sizes() {
            var sizes = { "slider_button_style_terminal_8x19_1": [8, 19],
                          "slider_button_style_smooth_8x19_1": [8, 19],
                          "curv_norm_26x13_1": [26, 13], "curv_sqr_26x13_1": [26, 13],
                          "curv_sqrt_26x13_1": [26, 13], "style_null_think_cup": [26, 13],
                          "style_compensate_think_cup": [26, 13] }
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
