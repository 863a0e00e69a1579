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
        BasreliefControl { x: 100; y: 40 }
    }

    TestCase {
        name: "BasreliefControl"
        when: windowShown

        readonly property real code: 4294967296 + 1

        function fill(c, changes) {
            var values = {
                IsEnabled: true, SelectedPreview: false, BasreliefEnabled: true,
                BasreliefRise: 1, BasreliefSmooth: 10, BasreliefFront: 20, BasreliefRandom: 0.5,
                Color: "#ffff0000"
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

        function make(changes) {
            fill(code, changes)
            var editor = createTemporaryObject(editorComponent, groupPanel,
                                               { dataProvider: provider, codeControl: code })
            verify(editor !== null)
            waitForRendering(editor)
            settle(editor)
            // The row fades out at creation; a loaded machine may stretch the fade.
            if (editor.state === "SLIDER")
                tryCompare(findChild(editor, "basreliefRow"), "visible", false, 1000)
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

        function toRow(editor) {
            editor.doChangeEditMode()
            compare(editor.state, "ROW")
            settle(editor)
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

        function test_smoothing_release_writes_the_values_then_the_switch() {
            var editor = make()
            var slider = part(editor, "basreliefSlider")
            provider.clearLog()
            drag(part(editor, "buttonSmooth"), 20)
            var smooth = slider.smooth
            verify(smooth > 10, smooth)
            compare(provider.actions(), [
                "editStarted",
                entry("setDoubleValue", "BasreliefRise", 1),
                entry("setIntValue", "BasreliefSmooth", smooth),
                entry("setIntValue", "BasreliefFront", 20),
                entry("setBoolValue", "BasreliefEnabled", true),
                "notifyValuesChanged",
                "editFinished"])
        }

        function test_rise_knob_onto_zero_writes_only_the_switch() {
            var editor = make({ BasreliefRise: 2 })
            var knob = part(editor, "buttonRise")
            // Rise 2 at the right end of -2..2: x 79; the off value 0 lies at 42.
            compare(knob.x, 79)
            provider.clearLog()
            drag(knob, -37)
            compare(knob.value, 0)
            compare(provider.actions(), [
                "editStarted",
                entry("setBoolValue", "BasreliefEnabled", false),
                "notifyValuesChanged",
                "editFinished"])
            compare(provider.stored(code, DataProvider.BasreliefRise), 2)
            compare(provider.stored(code, DataProvider.BasreliefSmooth), 10)
            // The refresh leaves the view off with the knob at 0, whatever rise is stored.
            var slider = part(editor, "basreliefSlider")
            verify(!slider.enabled)
            compare(knob.value, 0)
            compare(part(editor, "offPanel").state, "OFF")
            verify(!part(editor, "buttonSmooth").visible)
            compare(editor.opacity, 1)

            // Away from 0 again: the new rise and the switch; the stored smoothing and front come
            // back as they were.
            provider.clearLog()
            drag(knob, 37)
            compare(knob.value, 2)
            compare(provider.actions(), [
                "editStarted",
                entry("setDoubleValue", "BasreliefRise", 2),
                entry("setBoolValue", "BasreliefEnabled", true),
                "notifyValuesChanged",
                "editFinished"])
            verify(part(editor, "basreliefSlider").enabled)
            tryCompare(part(editor, "buttonSmooth"), "visible", true, 300)
            compare(part(editor, "basreliefSlider").smooth, 10)
        }

        // The real provider refreshes every editor from the document while it writes a number:
        // the switch and the row's other fields are still written as the user left them.
        function test_writes_survive_a_refresh_during_the_write() {
            var editor = make({ BasreliefEnabled: false, BasreliefRise: 2 })
            var knob = part(editor, "buttonRise")
            compare(knob.x, 42)
            provider.setRefreshOnWrite(true)
            drag(knob, 37)
            compare(provider.stored(code, DataProvider.BasreliefRise), 2)
            compare(provider.stored(code, DataProvider.BasreliefEnabled), true)

            toRow(editor)
            var field = findChild(part(editor, "editFront"), "textInput")
            mouseClick(field, 2, 5)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            field = findChild(part(editor, "editTrembling"), "textInput")
            mouseClick(field, 2, 5)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            mouseClick(part(editor, "buttonApply"), 9, 9)
            compare(provider.stored(code, DataProvider.BasreliefFront), 21)
            compare(provider.stored(code, DataProvider.BasreliefRandom), 0.6)
        }

        // Refreshed off with a rise stored: nothing but the user's knob switches the view on,
        // so a later write cannot turn bas-relief on behind the user's back.
        function test_refresh_while_off_stays_off() {
            var editor = make({ BasreliefEnabled: false, BasreliefRise: 1.5 })
            var slider = part(editor, "basreliefSlider")
            var knob = part(editor, "buttonRise")
            verify(!slider.enabled)
            compare(knob.value, 0)
            provider.put(code, DataProvider.BasreliefRise, 1.75)
            provider.notifyValuesChanged()
            verify(!slider.enabled)
            compare(knob.value, 0)
            compare(part(editor, "offPanel").state, "OFF")
            verify(!part(editor, "buttonSmooth").visible)
            provider.clearLog()
            mouseDoubleClickSequence(part(editor, "selectionBox"), 150, 16)
            compare(editor.state, "SLIDER")
            compare(provider.actions(), [])
        }

        function test_rise_range_widens_and_never_narrows_data() {
            return [
                { tag: "3.2", rise: 3.2, bound: 5 },
                { tag: "-3.2", rise: -3.2, bound: 5 },
                { tag: "1.5", rise: 1.5, bound: 2 },
                { tag: "nan", rise: NaN, bound: 2 },
                { tag: "infinity", rise: Infinity, bound: 11 },
                { tag: "-infinity", rise: -Infinity, bound: 11 },
                { tag: "1e300", rise: 1e300, bound: 11 },
            ]
        }
        function test_rise_range_widens_and_never_narrows(data) {
            var editor = make({ BasreliefRise: data.rise })
            var slider = part(editor, "basreliefSlider")
            compare(slider.maxRise, data.bound)
            compare(slider.minRise, -data.bound)
            var knob = part(editor, "buttonRise")
            verify(isFinite(knob.value), knob.value)
            verify(knob.x >= 5 && knob.x <= 79, knob.x)
            provider.put(code, DataProvider.BasreliefRise, 1)
            provider.notifyValuesChanged()
            compare(slider.maxRise, data.bound)
            compare(slider.minRise, -data.bound)
        }

        // A rise typed into the rise knob's balloon beyond the knob's range widens the range as
        // a rise from the document does, and is written as typed.
        function test_typed_rise_widens_the_range_and_is_sent_as_typed_data() {
            return [
                { tag: "3.2", keys: [Qt.Key_3, Qt.Key_Period, Qt.Key_2], rise: 3.2, bound: 5 },
                { tag: "-3.2", keys: [Qt.Key_Minus, Qt.Key_3, Qt.Key_Period, Qt.Key_2],
                  rise: -3.2, bound: 5 },
                { tag: "1.5", keys: [Qt.Key_1, Qt.Key_Period, Qt.Key_5], rise: 1.5, bound: 2 },
                { tag: "9.5", keys: [Qt.Key_9, Qt.Key_Period, Qt.Key_5], rise: 9.5, bound: 11 },
            ]
        }
        function test_typed_rise_widens_the_range_and_is_sent_as_typed(data) {
            var editor = make()
            var slider = part(editor, "basreliefSlider")
            var knob = part(editor, "buttonRise")
            var p = knob.mapToItem(groupPanel, knob.width / 2, knob.height / 2)
            mouseClick(groupPanel, p.x, p.y)
            var balloon = findChild(knob, "balloon")
            verify(balloon !== null)
            tryCompare(balloon, "state", "EDITED", 1000)
            provider.clearLog()
            for (var i = 0; i < data.keys.length; ++i)
                keyClick(data.keys[i])
            keyClick(Qt.Key_Return)
            compare(slider.maxRise, data.bound)
            compare(slider.minRise, -data.bound)
            compare(provider.stored(code, DataProvider.BasreliefRise), data.rise)
            verify(provider.actions().indexOf(entry("setDoubleValue", "BasreliefRise", data.rise)) >= 0,
                   provider.actions().join(" | "))
            compare(knob.value, data.rise)
        }

        function test_smoothing_range_rises_for_large_values_data() {
            return [
                { tag: "30", smooth: 30, max: 45, value: 30 },
                { tag: "20", smooth: 20, max: 20, value: 20 },
                { tag: "huge", smooth: 1000000, max: 150, value: 150 },
                { tag: "negative", smooth: -5, max: 20, value: 0 },
            ]
        }
        function test_smoothing_range_rises_for_large_values(data) {
            var editor = make({ BasreliefSmooth: data.smooth })
            var slider = part(editor, "basreliefSlider")
            compare(slider.maxSmooth, data.max)
            compare(slider.smooth, data.value)
        }

        function test_row_apply_writes_the_four_values() {
            var editor = make()
            var heights = []
            editor.itemHeightChanged.connect(function () { heights.push(editor.height) })
            toRow(editor)
            compare(editor.height, 64)
            var row = part(editor, "basreliefRow")
            compare(row.rise, 1)
            compare(row.trembling, 0.5)
            compare(row.front, 20)
            var field = findChild(part(editor, "editFront"), "textInput")
            mouseClick(field, 2, 5)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            compare(row.front, 21)
            provider.clearLog()
            mouseClick(part(editor, "buttonApply"), 9, 9)
            compare(editor.state, "SLIDER")
            compare(heights, [64, 32])
            compare(provider.actions(), [
                entry("setDoubleValue", "BasreliefRise", 1),
                entry("setIntValue", "BasreliefSmooth", 10),
                entry("setIntValue", "BasreliefFront", 21),
                entry("setDoubleValue", "BasreliefRandom", 0.5),
                "notifyValuesChanged",
                "editFinished"])
        }

        function test_field_being_typed_is_taken_at_apply() {
            var editor = make()
            toRow(editor)
            var field = findChild(part(editor, "editRise"), "textInput")
            mouseClick(field, 2, 5)
            verify(part(editor, "editRise").isActivated())
            field.selectAll()
            keyClick(Qt.Key_Delete)
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_Period)
            keyClick(Qt.Key_7)
            provider.clearLog()
            // Apply while the field is still in its edit.
            editor.doChangeEditMode()
            compare(editor.state, "SLIDER")
            compare(provider.actions()[0], entry("setDoubleValue", "BasreliefRise", 1.7))
            compare(provider.actions().length, 6)
        }

        function test_locked_objects_dim_the_editor_and_take_no_writes() {
            var editor = make({ IsEnabled: false })
            compare(editor.opacity, 0.6)
            provider.notifyValuesChanged()
            compare(editor.opacity, 0.6)
            verify(!part(editor, "buttonRise").enabled)
            verify(!part(editor, "buttonSmooth").enabled)
            provider.clearLog()
            editor.doChangeEditMode()
            compare(editor.state, "SLIDER")
            drag(part(editor, "buttonRise"), -20)
            compare(provider.actions(), [])
        }

        function test_code_without_objects_shows_bas_relief_off() {
            var editor = createTemporaryObject(editorComponent, groupPanel,
                                               { dataProvider: provider, codeControl: code + 99 })
            verify(editor !== null)
            waitForRendering(editor)
            verify(!part(editor, "basreliefSlider").enabled)
            compare(part(editor, "offPanel").state, "OFF")
        }

        function test_front_value_moves_the_profile_without_a_write() {
            var editor = make()
            provider.clearLog()
            editor.frontValue = -40
            compare(part(editor, "basreliefSlider").front, -40)
            compare(provider.actions(), [])
        }

        function test_slider_hides_as_soon_as_it_fades_out() {
            var editor = make()
            var slider = part(editor, "basreliefSlider")
            var row = part(editor, "basreliefRow")
            editor.doChangeEditMode()
            wait(60)
            verify(!slider.visible)
            verify(row.visible && row.opacity < 1)
            tryCompare(row, "opacity", 1, 500)
        }

        // The rows of the slider at x that show the ruler's colour.
        function shade(slider, x, y) {
            return devicePixels.at(slider, x + 0.5, y + 0.5)
        }

        function test_profile_for_rise_2_front_0_smoothing_10() {
            var editor = make({ BasreliefRise: 2, BasreliefFront: 0, BasreliefSmooth: 10 })
            var slider = part(editor, "basreliefSlider")
            part(editor, "buttonRise").visible = false
            part(editor, "buttonSmooth").visible = false
            verify(devicePixels.grabSettled(slider), "the drawing kept changing")
            verify(devicePixels.saveAs("basrelief-profile@" + scaleName + ".png"))
            var ruler = "#ffff0000"
            var track = "#ff3a3d48"
            // Upper level (8, 8)-(40, 8), the slant to (60, 16), lower level to (92, 16), 2.5
            // wide.
            for (var x = 9; x < 39; x += 5) {
                compare(shade(slider, x, 7), ruler, "upper at " + x)
                compare(shade(slider, x, 8), ruler, "upper at " + x)
                compare(shade(slider, x, 16), track, "under the upper at " + x)
            }
            for (x = 62; x < 91; x += 5) {
                compare(shade(slider, x, 15), ruler, "lower at " + x)
                compare(shade(slider, x, 16), ruler, "lower at " + x)
                compare(shade(slider, x, 8), track, "over the lower at " + x)
            }
            compare(shade(slider, 49, 11), ruler)
            compare(shade(slider, 4, 8), track)
            // The divider between the halves.
            compare(shade(slider, 98, 16), "#ff434650")
        }

        function test_icons_have_their_sizes() {
            var names = ["trembling", "rise", "front", "smooth"]
            for (var i = 0; i < names.length; ++i) {
                var base = ":/qml/resources/qml/images/slider_button_cup_bsrlf_" + names[i]
                        + "_8x19_1"
                compare(devicePixels.storedSize(base + ".png"), Qt.size(8, 19), names[i])
                compare(devicePixels.storedSize(base + "@2x.png"), Qt.size(16, 38), names[i])
            }
        }
    }
}
