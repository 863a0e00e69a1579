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
    DataProvider { id: otherProvider }

    Component {
        id: editorComponent
        ThicknessControl { x: 100; y: 40 }
    }

    TestCase {
        id: testCase
        name: "ThicknessControl"
        when: windowShown

        // Control codes are 64-bit signatures: this one does not fit in 32 bits.
        readonly property real code: 4294967296 + 0x2020000

        function fill(target, c, changes) {
            var values = {
                IsEnabled: true, SelectedPreview: false, Thickness: 1.5, BaseThickness: 0.5,
                ThicknessInverted: false, ThicknessMinValue: 0, ThicknessMaxValue: 2,
                Color: "#ffff0000"
            }
            for (var key in changes)
                values[key] = changes[key]
            for (key in values)
                target.put(c, DataProvider[key], values[key])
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
            var p = (properties && properties.dataProvider) || provider
            var c = (properties && properties.codeControl) || code
            fill(p, c, changes)
            var init = { dataProvider: p, codeControl: c }
            for (var key in properties)
                init[key] = properties[key]
            var editor = createTemporaryObject(editorComponent, groupPanel, init)
            verify(editor !== null)
            waitForRendering(editor)
            // The views cross-fade in at creation.
            settle(editor)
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

        // Drags in window coordinates, so that the knob moving under the pointer does not
        // shift the path.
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
            provider.clearLog()
            otherProvider.clearLog()
        }

        function test_creation_reads_the_provider_with_the_full_code() {
            provider.clearLog()
            var editor = make()
            var slider = part(editor, "thicknessSlider")
            compare(slider.thickValue, 1.5)
            compare(slider.baseValue, 0.5)
            compare(slider.maxValue, 2)
            compare(editor.state, "SLIDER")
            verify(provider.calls().indexOf(entry("getDoubleValue", "Thickness")) >= 0,
                   provider.calls().join("\n"))
            compare(provider.actions(), [])
        }

        function test_refresh_reads_the_box_then_the_slider_values() {
            var editor = make()
            provider.put(code, DataProvider.Thickness, 1.25)
            provider.put(code, DataProvider.BaseThickness, 0.25)
            provider.put(code, DataProvider.ThicknessInverted, true)
            provider.put(code, DataProvider.ThicknessMaxValue, 4)
            provider.clearLog()
            provider.notifyValuesChanged()
            compare(provider.calls(), [
                "notifyValuesChanged",
                entry("getBoolValue", "SelectedPreview"),
                entry("getDoubleValue", "Thickness"),
                entry("getDoubleValue", "BaseThickness"),
                entry("getVariantValue", "Color"),
                entry("getBoolValue", "ThicknessInverted")])
            var slider = part(editor, "thicknessSlider")
            compare(slider.thickValue, 1.25)
            compare(slider.baseValue, 0.25)
            verify(slider.inverted)
            // The bounds are not refreshed.
            compare(slider.maxValue, 2)
        }

        function test_row_fetches_in_order_and_reports_its_height() {
            var editor = make()
            var heights = []
            editor.itemHeightChanged.connect(function () { heights.push(editor.height) })
            provider.clearLog()
            toRow(editor)
            compare(provider.calls(), [
                entry("getVariantValue", "Color"),
                entry("getBoolValue", "ThicknessInverted"),
                entry("getDoubleValue", "Thickness"),
                entry("getDoubleValue", "BaseThickness"),
                entry("getDoubleValue", "ThicknessMinValue"),
                entry("getDoubleValue", "ThicknessMaxValue"),
                entry("getDoubleValue", "ThicknessMinValue"),
                entry("getDoubleValue", "ThicknessMaxValue")])
            editor.doChangeEditMode()
            compare(heights, [32, 32])
        }

        // Each write is a step of the document's history: a drag writes the one value it moved.
        function test_knob_drag_writes_the_moved_value_then_notifies_data() {
            return [
                { tag: "thickness knob", knob: "buttonThick", dx: -20, key: "Thickness",
                  property: "thickValue", kept: "BaseThickness", keptValue: 0.5 },
                { tag: "base knob", knob: "buttonBase", dx: 20, key: "BaseThickness",
                  property: "baseValue", kept: "Thickness", keptValue: 1.5 },
            ]
        }
        function test_knob_drag_writes_the_moved_value_then_notifies(data) {
            var editor = make()
            provider.clearLog()
            var slider = part(editor, "thicknessSlider")
            drag(part(editor, data.knob), data.dx)
            var moved = slider[data.property]
            verify(moved < 1.5 && moved > 0.5, moved)
            compare(provider.actions(), [
                "editStarted",
                entry("setDoubleValue", data.key, moved),
                "notifyValuesChanged",
                "editFinished"])
            compare(provider.stored(code, DataProvider[data.key]), moved)
            compare(provider.stored(code, DataProvider[data.kept]), data.keptValue)
            for (var i = 0; i < provider.calls().length; ++i)
                verify(provider.calls()[i].indexOf("ThicknessInverted") < 0
                       || provider.calls()[i].indexOf("get") === 0, provider.calls()[i])
        }

        function test_thickness_knob_below_the_base_pushes_it() {
            var editor = make({ Thickness: 1.5, BaseThickness: 1.0 })
            provider.clearLog()
            var slider = part(editor, "thicknessSlider")
            drag(part(editor, "buttonThick"), -80)
            verify(slider.thickValue < 1.0, slider.thickValue)
            compare(slider.baseValue, slider.thickValue)
            compare(provider.stored(code, DataProvider.BaseThickness), slider.thickValue)
            compare(provider.stored(code, DataProvider.Thickness), slider.thickValue)
            // Both writes are one step of the history.
            compare(provider.actions(), [
                "editStarted",
                "beginStep Thickness",
                entry("setDoubleValue", "Thickness", slider.thickValue),
                entry("setDoubleValue", "BaseThickness", slider.thickValue),
                "endStep",
                "notifyValuesChanged",
                "editFinished"])
        }

        function test_base_knob_stops_at_the_thickness() {
            var editor = make({ Thickness: 1.5, BaseThickness: 0.5 })
            var slider = part(editor, "thicknessSlider")
            drag(part(editor, "buttonBase"), 120)
            compare(slider.baseValue, 1.5)
            compare(slider.thickValue, 1.5)
            compare(provider.stored(code, DataProvider.BaseThickness), 1.5)
        }

        function test_a_thickness_above_the_range_is_held_and_the_base_follows() {
            var editor = make({ Thickness: 5, BaseThickness: 4, ThicknessMaxValue: 2 })
            var slider = part(editor, "thicknessSlider")
            compare(slider.thickValue, 2)
            compare(slider.baseValue, 2)
        }

        function test_row_round_trip_without_edits_writes_nothing() {
            var editor = make()
            provider.clearLog()
            var box = part(editor, "selectionBox")
            mouseDoubleClickSequence(box, 30, 16)
            compare(editor.state, "ROW")
            var row = part(editor, "thicknessRow")
            compare(row.thickValue, 1.5)
            compare(row.baseValue, 0.5)
            compare(row.thickMaxValue, 2)
            settle(editor)
            verify(row.visible)
            // The empty left end of the row lets the double-click through to the box.
            mouseDoubleClickSequence(box, 8, 16)
            compare(editor.state, "SLIDER")
            compare(provider.actions(), [])
            // A loaded machine may stretch the fade.
            tryCompare(row, "visible", false, 1000)
        }

        function test_after_a_gradient_choice_every_apply_writes_all_three() {
            var editor = make()
            toRow(editor)
            provider.clearLog()
            var row = part(editor, "thicknessRow")
            var box = part(editor, "gradientListBox")
            mouseClick(box, box.width / 2, box.height / 2)
            verify(dropDown.visible)
            dropDown.visible = false
            dropDown.chosedItem(1)
            verify(row.inverted)
            compare(provider.actions(), [])
            var apply = part(editor, "buttonApply1")
            mouseClick(apply, 9, 9)
            compare(editor.state, "SLIDER")
            var written = [
                "beginStep Thickness",
                entry("setDoubleValue", "Thickness", 1.5),
                entry("setDoubleValue", "BaseThickness", 0.5),
                entry("setBoolValue", "ThicknessInverted", true),
                "endStep",
                "notifyValuesChanged",
                "editFinished"]
            compare(provider.actions(), written)
            // The refresh that follows shows the other knob faces.
            var slider = part(editor, "thicknessSlider")
            verify(slider.inverted)
            compare(part(editor, "buttonBase").state, "BLACK_CUP")
            compare(part(editor, "buttonThick").state, "WHITE_CUP")
            // Once edited, the row writes all of its fields at every later apply.
            provider.clearLog()
            toRow(editor)
            editor.doChangeEditMode()
            compare(provider.actions(), written)
        }

        function test_the_gradient_box_follows_the_inversion() {
            var editor = make({ ThicknessInverted: true })
            toRow(editor)
            var box = part(editor, "gradientListBox")
            compare(box.selectedIndex, 1)
            compare(box.itemId, 1)
            var image = findChild(box, "chosenItemImage")
            verify(String(image.source).match(/images\/thickness_bw\.png$/), image.source)
            tryCompare(image, "status", Image.Ready)
            compare(image.implicitWidth, 11)
        }

        function test_gradient_pictures_have_their_sizes() {
            var names = ["thickness_wb", "thickness_bw"]
            for (var i = 0; i < names.length; ++i) {
                var base = ":/qml/resources/qml/images/" + names[i]
                compare(devicePixels.storedSize(base + ".png"), Qt.size(11, 11), names[i])
                compare(devicePixels.storedSize(base + "@2x.png"), Qt.size(22, 22), names[i])
            }
        }

        function test_typed_field_is_written_at_apply() {
            var editor = make()
            toRow(editor)
            provider.clearLog()
            var field = findChild(part(editor, "editThick"), "textInput")
            verify(field !== null)
            mouseClick(field, 2, 5)
            verify(field.activeFocus)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            var row = part(editor, "thicknessRow")
            verify(row.valueChanged)
            compare(row.thickValue, 1.6)
            // The field's start breaks off rendering through the row, Enter asks the provider of
            // the enclosing editor for a render; nothing is written yet.
            compare(provider.actions(), ["editStarted", "editEnterPressed"])
            editor.doChangeEditMode()
            compare(provider.actions(), [
                "editStarted",
                "editEnterPressed",
                "beginStep Thickness",
                entry("setDoubleValue", "Thickness", 1.6),
                entry("setDoubleValue", "BaseThickness", 0.5),
                entry("setBoolValue", "ThicknessInverted", false),
                "endStep",
                "notifyValuesChanged",
                "editFinished"])
        }

        function test_code_without_objects_shows_an_empty_ruler() {
            var editor = createTemporaryObject(editorComponent, groupPanel,
                                               { dataProvider: provider, codeControl: code + 99 })
            verify(editor !== null)
            waitForRendering(editor)
            var slider = part(editor, "thicknessSlider")
            compare(slider.thickValue, 0)
            compare(slider.baseValue, 0)
            compare(part(editor, "buttonThick").x, 5)
            compare(slider.rulerColor, "transparent")
            devicePixels.grab(slider)
            compare(bandRows(slider, 40), 0)
        }

        function test_disabled_editor_is_faded_and_keeps_its_view() {
            var editor = make({ IsEnabled: false })
            compare(editor.opacity, 0.6)
            dataServer.setGate(true)
            provider.clearLog()
            var box = part(editor, "selectionBox")
            mouseDoubleClickSequence(box, 30, 16)
            compare(editor.state, "SLIDER")
            verify(!box.selected)
            // The box still selects.
            wait(600)
            mouseClick(box, 30, 16)
            verify(box.selected)
            dataServer.setGate(false)
            provider.clearLog()
            drag(part(editor, "buttonThick"), -20)
            compare(provider.actions(), [])
            compare(part(editor, "thicknessSlider").thickValue, 1.5)
        }

        function test_row_is_filled_whenever_it_comes_on_show() {
            provider.setViewMode(2)
            var editor = make({ Thickness: 1.25, BaseThickness: 0.75 })
            compare(editor.state, "ROW")
            var row = part(editor, "thicknessRow")
            compare(row.thickValue, 1.25)
            compare(row.baseValue, 0.75)

            provider.setViewMode(1)
            compare(editor.state, "SLIDER")
            provider.put(code, DataProvider.Thickness, 1.75)
            provider.setViewMode(2)
            compare(editor.state, "ROW")
            compare(row.thickValue, 1.75)
            // Applied after an edit, the row writes what it was given, not its start values.
            row.valueChanged = true
            provider.clearLog()
            editor.doChangeEditMode()
            compare(provider.actions()[1], entry("setDoubleValue", "Thickness", 1.75))
            compare(provider.actions()[2], entry("setDoubleValue", "BaseThickness", 0.75))
        }

        function test_view_mode_cross_fades_without_a_height_change() {
            var editor = make()
            var slider = part(editor, "thicknessSlider")
            var row = part(editor, "thicknessRow")
            verify(!row.visible)
            provider.setViewMode(2)
            compare(editor.state, "ROW")
            compare(editor.height, 32)
            wait(60)
            verify(row.visible && slider.visible)
            verify(row.opacity > 0 && row.opacity < 1, row.opacity)
            tryCompare(slider, "visible", false, 1000)
            compare(row.opacity, 1)
            provider.setViewMode(1)
            compare(editor.state, "SLIDER")
            tryCompare(row, "visible", false, 1000)
            compare(editor.height, 32)
            // Going back by the view mode applies nothing.
            compare(provider.actions(), [])
        }

        function test_selection_box_is_gated_and_clears_the_others() {
            var a = make({}, { codeControl: code })
            var b = make({}, { codeControl: code + 1, y: 80 })
            var c = make({}, { dataProvider: otherProvider, codeControl: code + 2, y: 120 })
            var boxA = part(a, "selectionBox")
            var boxB = part(b, "selectionBox")
            var boxC = part(c, "selectionBox")
            var outlineA = findChild(boxA, "selectionRect")

            mouseClick(boxA, 30, 16)
            verify(!boxA.selected)
            verify(!outlineA.visible)

            dataServer.setGate(true)
            mouseClick(boxA, 30, 16)
            verify(boxA.selected)
            verify(outlineA.visible)
            compare(outlineA.border.color, "#a4cdfd")
            compare(provider.stored(code, DataProvider.SelectedPreview), true)

            wait(600)
            mouseClick(boxC, 30, 16)
            verify(boxC.selected)
            verify(!boxA.selected)
            compare(provider.stored(code, DataProvider.SelectedPreview), false)

            wait(600)
            mouseClick(boxB, 30, 16, Qt.LeftButton, Qt.ShiftModifier)
            verify(boxB.selected)
            verify(boxC.selected)

            dataServer.setGate(false)
            verify(!boxB.selected)
            verify(!boxC.selected)
            verify(!findChild(boxB, "selectionRect").visible)
            compare(provider.stored(code + 1, DataProvider.SelectedPreview), false)
        }

        function test_double_click_ends_unselected_and_switches() {
            dataServer.setGate(true)
            var editor = make()
            var box = part(editor, "selectionBox")
            mouseDoubleClickSequence(box, 30, 16)
            verify(!box.selected)
            compare(editor.state, "ROW")
        }

        // The rows of the slider at x that show the ruler's colour.
        function bandRows(slider, x) {
            var rows = 0
            for (var y = 0; y < slider.height; ++y) {
                var c = devicePixels.at(slider, x, y + 0.5)
                var r = parseInt(c.substr(3, 2), 16)
                var g = parseInt(c.substr(5, 2), 16)
                if (r > 200 && g < 60)
                    ++rows
            }
            return rows
        }

        function sliderShot(changes, name) {
            var editor = make(changes)
            var slider = part(editor, "thicknessSlider")
            // make() has seen its frames out: a frame is asked for, else the wait would wait for
            // one that nothing changed calls for.
            devicePixels.requestFrame(slider)
            waitForRendering(slider)
            devicePixels.grab(slider)
            if (name)
                verify(devicePixels.saveAs(name + "@" + scaleName + ".png"))
            // Without the knobs the band shows up to the thickness knob's centre.
            part(editor, "buttonBase").visible = false
            part(editor, "buttonThick").visible = false
            waitForRendering(slider)
            devicePixels.grab(slider)
            return slider
        }

        function test_ruler_band_widens_from_base_to_thickness() {
            var slider = sliderShot({ BaseThickness: 1, Thickness: 2, ThicknessMaxValue: 2 },
                                    "thickness-slider")
            compare(devicePixels.deviceWidth(), groupPanel.width * Number(scaleName))
            compare(bandRows(slider, 40), 6)
            compare(bandRows(slider, 80), 6)
            compare(bandRows(slider, 186), 12)
            var middle = bandRows(slider, 150)
            verify(middle > 6 && middle < 12, middle)
            // Nothing right of the thickness knob's centre.
            compare(bandRows(slider, 192), 0)
        }

        function test_empty_range_paints_no_band() {
            var slider = sliderShot({ BaseThickness: 1, Thickness: 2, ThicknessMinValue: 1,
                                      ThicknessMaxValue: 1 })
            compare(bandRows(slider, 40), 0)
            compare(bandRows(slider, 150), 0)
        }

        function test_row_grab() {
            var editor = make({ ThicknessInverted: true })
            toRow(editor)
            // A loaded machine may stretch the fade: grab the row at full opacity.
            tryCompare(part(editor, "thicknessRow"), "opacity", 1, 1000)
            waitForRendering(editor)
            devicePixels.grab(editor)
            verify(devicePixels.saveAs("thickness-row@" + scaleName + ".png"))
            // The base icon is a square in the strokes' colour.
            var canvasBase = part(editor, "canvasBase")
            var c = devicePixels.at(canvasBase, 7, 8)
            compare(c, "#ffff0000")
        }
    }
}
