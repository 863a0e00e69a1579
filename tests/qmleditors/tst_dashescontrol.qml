import QtQuick 2.0
import QtTest 1.2
import com.solvenar.DataProvider 1.0
import "qrc:/qml/resources/qml"

// A host with the ids the properties dock's root declares: the root, the shared drop-down that
// reports the pick and every close, and its list.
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
        DashesControl { x: 100; y: 40 }
    }

    TestCase {
        name: "DashesControl"
        when: windowShown

        // Control codes are 64-bit signatures: this one does not fit in 32 bits.
        readonly property real code: 4294967296 + 1

        function fill(c, changes) {
            var values = {
                IsEnabled: true, SelectedPreview: false, DashEnabled: true, DashTreshold: 128,
                DashMax: 2.5, DashMin: 0.5, DashSpaceMax: 1.5, DashSpaceMin: 0.25,
                DashInverted: false, EdgedDashesTemplate: false, Color: "#ffff0000"
            }
            for (var key in changes)
                values[key] = changes[key]
            for (key in values)
                provider.put(c, DataProvider[key], values[key])
        }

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

        function make(changes, properties) {
            fill(code, changes)
            var init = { dataProvider: provider, codeControl: code }
            for (var key in properties)
                init[key] = properties[key]
            var editor = createTemporaryObject(editorComponent, groupPanel, init)
            verify(editor !== null)
            waitForRendering(editor)
            settle(editor)
            // The row fades out at creation; a loaded machine may stretch the fade.
            if (editor.state === "SLIDER")
                tryCompare(findChild(editor, "dashesRow"), "visible", false, 1000)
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

        // Drags in window coordinates, so that the knob moving under the pointer does not shift
        // the path.
        function drag(item, dx) {
            var p = item.mapToItem(groupPanel, item.width / 2, item.height / 2)
            mousePress(groupPanel, p.x, p.y)
            mouseMove(groupPanel, p.x + dx / 2, p.y)
            mouseMove(groupPanel, p.x + dx, p.y)
            mouseRelease(groupPanel, p.x + dx, p.y)
        }

        function toRow(editor) {
            editor.doChangeEditMode()
            compare(editor.state, "ROW")
            settle(editor)
        }

        // A field of the row changed as the user does: clicked, stepped up, confirmed.
        function stepUp(editor, name) {
            var field = findChild(part(editor, name), "textInput")
            verify(field !== null)
            mouseClick(field, 2, 5)
            verify(field.activeFocus)
            keyClick(Qt.Key_Up)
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

        function test_release_on_the_off_end_writes_the_switch_only() {
            var editor = make()
            var slider = part(editor, "dashesSlider")
            var knob = part(editor, "buttonThreshold")
            provider.clearLog()
            drag(knob, 200)
            compare(knob.value, 255)
            compare(provider.actions(), [
                "editStarted",
                entry("setBoolValue", "DashEnabled", false),
                "notifyValuesChanged",
                "editFinished"])
            // The refresh keeps the knob at the off end and "Off" on show, though the stored
            // threshold is another.
            verify(!slider.enabled)
            compare(knob.value, 255)
            compare(part(editor, "offPanel").state, "OFF")
            compare(provider.stored(code, DataProvider.DashTreshold), 128)
            compare(editor.opacity, 1)
        }

        function test_release_away_from_the_off_end_switches_on_with_the_threshold() {
            var editor = make({ DashEnabled: false, DashTreshold: 255 })
            var slider = part(editor, "dashesSlider")
            var knob = part(editor, "buttonThreshold")
            compare(knob.x, 179)
            verify(!slider.enabled)
            compare(part(editor, "offPanel").opacity, 1)
            provider.clearLog()
            // x 87 is the threshold 120.
            drag(knob, -92)
            compare(provider.actions(), [
                "editStarted",
                entry("setIntValue", "DashTreshold", 120),
                entry("setBoolValue", "DashEnabled", true),
                "notifyValuesChanged",
                "editFinished"])
            verify(slider.enabled)
            tryCompare(part(editor, "offPanel"), "opacity", 0, 300)
        }

        // The real provider refreshes every editor from the document while it writes a number:
        // the switch and the row's other fields are still written as the user left them.
        function test_writes_survive_a_refresh_during_the_write() {
            var editor = make({ DashEnabled: false, DashTreshold: 255 })
            provider.setRefreshOnWrite(true)
            drag(part(editor, "buttonThreshold"), -92)
            compare(provider.stored(code, DataProvider.DashTreshold), 120)
            compare(provider.stored(code, DataProvider.DashEnabled), true)
            verify(part(editor, "dashesSlider").enabled)

            toRow(editor)
            stepUp(editor, "editMaxStroke")
            stepUp(editor, "editMinBlank")
            mouseClick(part(editor, "buttonApply"), 9, 9)
            compare(provider.stored(code, DataProvider.DashMax), 2.6)
            compare(provider.stored(code, DataProvider.DashSpaceMin), 0.35)
        }

        function test_drag_ending_near_the_off_end_stays_off() {
            var editor = make({ DashEnabled: false, DashTreshold: 255 })
            var knob = part(editor, "buttonThreshold")
            provider.clearLog()
            drag(knob, -8)
            compare(knob.value, 255)
            verify(!part(editor, "dashesSlider").enabled)
            compare(provider.actions(), [
                "editStarted",
                entry("setBoolValue", "DashEnabled", false),
                "notifyValuesChanged",
                "editFinished"])
        }

        function test_long_press_near_the_off_end_shows_off_without_a_write() {
            var editor = make({ DashTreshold: 250 })
            var knob = part(editor, "buttonThreshold")
            provider.clearLog()
            var p = knob.mapToItem(groupPanel, 8, 8)
            mousePress(groupPanel, p.x, p.y)
            tryCompare(knob, "value", 255, 2000)
            mouseRelease(groupPanel, p.x, p.y)
            verify(!part(editor, "dashesSlider").enabled)
            compare(part(editor, "offPanel").state, "OFF")
            compare(provider.actions(), ["editStarted"])
            compare(provider.stored(code, DataProvider.DashEnabled), true)
            // The release without a move opened the knob's value balloon: leave it.
            keyClick(Qt.Key_Escape)
        }

        function test_row_apply_writes_every_field_in_order() {
            var editor = make({ DashInverted: true })
            var heights = []
            editor.itemHeightChanged.connect(function () {
                heights.push([editor.height, provider.actions().length])
            })
            toRow(editor)
            compare(editor.height, 64)
            var row = part(editor, "dashesRow")
            compare(row.treshold, 128)
            compare(row.dashMax, 2.5)
            compare(row.spaceMin, 0.25)
            verify(row.inverted)
            compare(part(editor, "gradientListBox").selectedIndex, 1)
            stepUp(editor, "editMaxStroke")
            compare(row.dashMax, 2.6)
            provider.clearLog()
            var apply = part(editor, "buttonApply")
            mouseClick(apply, 9, 9)
            compare(editor.state, "SLIDER")
            compare(editor.height, 32)
            compare(provider.actions(), [
                entry("setIntValue", "DashTreshold", 128),
                entry("setDoubleValue", "DashMax", 2.6),
                entry("setDoubleValue", "DashMin", 0.5),
                entry("setDoubleValue", "DashSpaceMax", 1.5),
                entry("setDoubleValue", "DashSpaceMin", 0.25),
                entry("setBoolValue", "DashInverted", true),
                "notifyValuesChanged",
                "editFinished"])
            // The height is reported before the row writes anything.
            compare(heights, [[64, heights[0][1]], [32, 0]])
        }

        function test_row_round_trip_without_edits_writes_nothing() {
            var editor = make()
            toRow(editor)
            provider.clearLog()
            editor.doChangeEditMode()
            compare(editor.state, "SLIDER")
            compare(provider.actions(), [])
        }

        function test_edged_dashes_hide_the_gap_fields_which_are_still_written() {
            var editor = make({ EdgedDashesTemplate: true })
            toRow(editor)
            var names = ["editMaxBlank", "editMinBlank", "imageMaxBlank", "imageMinBlank"]
            for (var i = 0; i < names.length; ++i)
                verify(!part(editor, names[i]).visible, names[i])
            verify(part(editor, "editMaxStroke").visible)
            verify(part(editor, "gradientListBox").visible)
            stepUp(editor, "editTreshold")
            provider.clearLog()
            editor.doChangeEditMode()
            var actions = provider.actions()
            compare(actions[0], entry("setIntValue", "DashTreshold", 129))
            compare(actions[3], entry("setDoubleValue", "DashSpaceMax", 1.5))
            compare(actions[4], entry("setDoubleValue", "DashSpaceMin", 0.25))
        }

        function test_gradient_choice_is_an_edit() {
            var editor = make()
            toRow(editor)
            var box = part(editor, "gradientListBox")
            mouseClick(box, box.width / 2, box.height / 2)
            verify(dropDown.visible)
            dropDown.visible = false
            dropDown.chosedItem(1)
            verify(part(editor, "dashesRow").inverted)
            provider.clearLog()
            editor.doChangeEditMode()
            compare(provider.actions()[5], entry("setBoolValue", "DashInverted", true))
        }

        function test_double_click_while_off_does_nothing() {
            var editor = make({ DashEnabled: false, DashTreshold: 255 })
            provider.clearLog()
            mouseDoubleClickSequence(part(editor, "selectionBox"), 30, 16)
            compare(editor.state, "SLIDER")
            compare(editor.height, 32)
            compare(provider.actions(), [])
        }

        // After an undo the document holds other values: the row shows them all, the dash
        // order too, so an apply never writes old ones back.
        function test_refresh_fills_every_row_field_unless_edits_wait() {
            var editor = make()
            toRow(editor)
            var row = part(editor, "dashesRow")
            provider.put(code, DataProvider.DashInverted, true)
            provider.put(code, DataProvider.DashMin, 0.75)
            provider.notifyValuesChanged()
            verify(row.inverted)
            compare(row.dashMin, 0.75)
            compare(part(editor, "gradientListBox").selectedIndex, 1)

            stepUp(editor, "editMinStroke")
            compare(row.dashMin, 0.85)
            provider.put(code, DataProvider.DashMin, 0.3)
            provider.notifyValuesChanged()
            compare(row.dashMin, 0.85)
            provider.clearLog()
            editor.doChangeEditMode()
            compare(provider.actions()[2], entry("setDoubleValue", "DashMin", 0.85))
            compare(provider.actions()[5], entry("setBoolValue", "DashInverted", true))
        }

        function test_locked_objects_dim_the_editor_and_take_no_writes() {
            var editor = make({ IsEnabled: false })
            compare(editor.opacity, 0.6)
            provider.notifyValuesChanged()
            // Dashes are on, yet the refresh does not open the editor to writes.
            compare(editor.opacity, 0.6)
            verify(!part(editor, "buttonThreshold").enabled)
            provider.clearLog()
            mouseDoubleClickSequence(part(editor, "selectionBox"), 30, 16)
            compare(editor.state, "SLIDER")
            drag(part(editor, "buttonThreshold"), -40)
            editor.doChangeEditMode()
            compare(provider.actions(), [])
            // The lock is read again at each refresh.
            provider.put(code, DataProvider.IsEnabled, true)
            provider.notifyValuesChanged()
            compare(editor.opacity, 1)
            editor.doChangeEditMode()
            compare(editor.state, "ROW")
        }

        function test_code_without_objects_shows_dashes_off() {
            var editor = createTemporaryObject(editorComponent, groupPanel,
                                               { dataProvider: provider, codeControl: code + 99 })
            verify(editor !== null)
            waitForRendering(editor)
            var slider = part(editor, "dashesSlider")
            verify(!slider.enabled)
            compare(part(editor, "offPanel").state, "OFF")
            compare(part(editor, "buttonThreshold").value, 255)
            provider.notifyValuesChanged()
            verify(!slider.enabled)
        }

        function test_view_mode_row_is_filled_and_off_row_is_locked() {
            provider.setViewMode(2)
            var editor = make({ DashEnabled: false, DashTreshold: 255, DashMax: 3 })
            compare(editor.state, "ROW")
            var row = part(editor, "dashesRow")
            compare(row.dashMax, 3)
            verify(!row.enabled)
            provider.clearLog()
            mouseClick(part(editor, "buttonApply"), 9, 9)
            compare(editor.state, "ROW")
            compare(provider.actions(), [])
        }

        function rulerShot(changes, name) {
            var editor = make(changes)
            var slider = part(editor, "dashesSlider")
            part(editor, "buttonThreshold").visible = false
            verify(devicePixels.grabSettled(slider), "the drawing kept changing")
            if (name)
                verify(devicePixels.saveAs(name + "@" + scaleName + ".png"))
            return slider
        }

        // The shade of the logical pixel (x, y) of the slider: device pixel (2x + 1, 2y + 1) at
        // ratio 2.
        function shade(slider, x, y) {
            return devicePixels.at(slider, x + 0.5, y + 0.5)
        }

        function test_ruler_at_threshold_85() {
            var slider = rulerShot({ DashTreshold: 85 }, "dashes-ruler")
            var ruler = "#ffff0000"
            var groove = "#ff434650"
            // The bar runs from 8 to the knob's centre at 71, 4 px high round the middle.
            for (var x = 8; x < 71; x += 3) {
                compare(shade(slider, x, 10), ruler, "bar at " + x)
                compare(shade(slider, x, 13), ruler, "bar at " + x)
            }
            compare(shade(slider, 8, 9), "#ff3a3d48")
            compare(shade(slider, 20, 14), "#ff3a3d48")
            var ends = [79.53, 104.63, 125.54, 142.97, 157.50, 169.60, 179.69, 189.69]
            for (var k = 0; k < ends.length; ++k) {
                var step = k + 1 < ends.length ? ends[k + 1] - ends[k] : 10
                var left = ends[k] - 0.7 * step
                var middle = Math.floor((left + ends[k]) / 2)
                compare(shade(slider, middle, 12), ruler, "dash " + k + " at " + middle)
                if (k + 1 < ends.length) {
                    var nextLeft = ends[k + 1] - 0.7 * (k + 2 < ends.length
                                                        ? ends[k + 2] - ends[k + 1] : 10)
                    // A whole pixel inside the gap shows the groove.
                    var gap = Math.ceil(ends[k])
                    verify(gap + 1 <= nextLeft, "gap " + k)
                    compare(shade(slider, gap, 12), groove, "gap after dash " + k)
                }
            }
            // Past the last dash and the groove, the track's rounded end.
            compare(shade(slider, 194, 12), "#ff3a3d48")
        }

        // Values from a file beyond the scales: the knob sits at a bound with the bar drawn up to
        // it, and the row's fields show numbers.
        function test_values_beyond_the_scales_data() {
            return [
                { tag: "below", threshold: -40, x: 5, lengths: -1 },
                { tag: "above", threshold: 1000, x: 179, lengths: 1e300 },
                { tag: "no number", threshold: 128, x: 5 + 174 * 128 / 255, lengths: NaN },
            ]
        }
        function test_values_beyond_the_scales(data) {
            var slider = rulerShot({ DashTreshold: data.threshold, DashMax: data.lengths,
                                     DashMin: data.lengths }, "dashes-bounds-" + data.tag)
            var knob = part(slider, "buttonThreshold")
            fuzzyCompare(knob.x, data.x, 1)
            // The bar runs from 8 to the knob's centre, whatever the value.
            if (knob.x > 20)
                compare(shade(slider, 10, 12), "#ffff0000")
            var editor = slider.parent
            while (editor && editor.objectName !== "dashesControl")
                editor = editor.parent
            verify(editor !== null)
            editor.doChangeEditMode()
            var fields = ["editMaxStroke", "editMinStroke"]
            for (var i = 0; i < fields.length; ++i) {
                var text = findChild(part(editor, fields[i]), "textInput").text
                verify(text !== "" && text.indexOf("NaN") < 0 && text.indexOf("nf") < 0,
                       fields[i] + " " + text)
            }
        }

        function test_off_panel_covers_the_ruler() {
            var slider = rulerShot({ DashEnabled: false, DashTreshold: 255 }, "dashes-off")
            for (var x = 10; x < 60; x += 7) {
                compare(shade(slider, x, 12), "#ff3a3d48", "at " + x)
                compare(shade(slider, 200 - x, 12), "#ff3a3d48", "at " + (200 - x))
            }
        }

        function test_gradient_and_icon_pictures_have_their_sizes() {
            var sizes = {
                "dashes_bw": [11, 11], "dashes_wb": [11, 11],
                "slider_button_cup_bw_7x7_1": [7, 7],
                "dash_blank_max_7x16_1": [7, 16], "dash_blank_min_7x16_1": [7, 16]
            }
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
