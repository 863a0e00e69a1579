import QtQuick 2.0
import QtTest 1.2
import com.solvenar.DataProvider 1.0
import "qrc:/qml/resources/qml"

Item {
    id: groupPanel
    width: 400
    height: 300

    DataProvider { id: provider }

    Component {
        id: editorComponent
        MaskControl { x: 100; y: 40; width: 200 }
    }

    TestCase {
        name: "MaskControl"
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
            var values = { IsEnabled: true, SelectedPreview: false, MaskOpacity: 50,
                           MaskTolerance: 10 }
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
                tryCompare(findChild(editor, "maskRow"), "visible", false, 1000)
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

        function init() {
            dataServer.setGate(false)
            provider.setViewMode(0)
            provider.setRefreshOnWrite(false)
            provider.clearLog()
        }

        function cleanup() {
            compare(warnings.take(), [])
        }

        function test_both_views_are_32_high_and_each_switch_is_reported() {
            var editor = make()
            var heights = []
            editor.itemHeightChanged.connect(function () { heights.push(editor.height) })
            editor.doChangeEditMode()
            compare(editor.state, "ROW")
            compare(part(editor, "maskRow").opacityValue, 50)
            editor.doChangeEditMode()
            compare(editor.state, "SLIDER")
            compare(heights, [32, 32])
            // Nothing was edited: nothing is written.
            compare(provider.actions(), [])
        }

        function test_tolerance_typed_in_the_row_is_stored_beyond_the_knob_range() {
            var editor = make()
            // As the real provider, which refreshes the editors while it writes.
            provider.setRefreshOnWrite(true)
            editor.doChangeEditMode()
            settle(editor)
            var field = findChild(part(editor, "editTolerance"), "textInput")
            mouseClick(field, 2, 5)
            verify(field.activeFocus)
            field.selectAll()
            keyClick(Qt.Key_Delete)
            keyClick(Qt.Key_6)
            keyClick(Qt.Key_0)
            keyClick(Qt.Key_Return)
            provider.clearLog()
            mouseClick(part(editor, "buttonApply"), 9, 9)
            compare(editor.state, "SLIDER")
            compare(provider.actions(), [
                entry("setIntValue", "MaskOpacity", 50),
                entry("setIntValue", "MaskTolerance", 60),
                "notifyValuesChanged",
                "editFinished"])
            compare(part(editor, "maskSlider").toleranceMask, 60)
            compare(part(editor, "buttonTolerance").x, 79)
        }

        function test_opacity_knob_at_its_left_end_writes_0_with_the_tolerance() {
            var editor = make()
            provider.clearLog()
            drag(part(editor, "buttonOpacity"), -100)
            compare(provider.actions(), [
                "editStarted",
                entry("setIntValue", "MaskOpacity", 0),
                entry("setIntValue", "MaskTolerance", 10),
                "notifyValuesChanged",
                "editFinished"])
        }

        function test_tolerance_knob_writes_both_values() {
            var editor = make()
            provider.clearLog()
            drag(part(editor, "buttonTolerance"), 100)
            compare(provider.actions(), [
                "editStarted",
                entry("setIntValue", "MaskOpacity", 50),
                entry("setIntValue", "MaskTolerance", 25),
                "notifyValuesChanged",
                "editFinished"])
        }

        function test_values_out_of_range_put_the_knobs_at_a_bound() {
            var editor = make({ MaskTolerance: 1000000000, MaskOpacity: -5 })
            compare(part(editor, "buttonTolerance").x, 79)
            compare(part(editor, "buttonOpacity").x, 5)
            // Written back unchanged while the knob is not moved.
            provider.clearLog()
            drag(part(editor, "buttonOpacity"), 37)
            compare(provider.actions()[2], entry("setIntValue", "MaskTolerance", 1000000000))
        }

        function test_locked_objects_dim_the_editor_and_keep_its_view() {
            var editor = make({ IsEnabled: false })
            compare(editor.opacity, 0.6)
            editor.doChangeEditMode()
            compare(editor.state, "SLIDER")
            provider.put(code, DataProvider.IsEnabled, true)
            provider.notifyValuesChanged()
            compare(editor.opacity, 1)
            editor.doChangeEditMode()
            compare(editor.state, "ROW")
        }

        function test_refresh_reads_the_values_then_the_box() {
            var editor = make()
            provider.clearLog()
            provider.notifyValuesChanged()
            var calls = provider.calls()
            compare(calls[calls.length - 1], entry("getBoolValue", "SelectedPreview"))
        }

        function test_pictures_have_their_sizes() {
            var sizes = { "slider_tolerance_scale_78x12_1": [78, 12],
                          "slider_opacity_scale_78x8_1": [78, 8],
                          "slider_mask_opacity_8x19_1": [8, 19],
                          "slider_mask_tolerance_8x19_1": [8, 19] }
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
