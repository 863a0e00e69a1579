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
        ColorControl { x: 100; y: 40 }
    }

    TestCase {
        name: "ColorControl"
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
            var values = { IsEnabled: true, SelectedPreview: false, ColorMode: 0,
                           Color: "#000000" }
            for (var key in changes)
                values[key] = changes[key]
            for (key in values)
                provider.put(code, DataProvider[key], values[key])
            var editor = createTemporaryObject(editorComponent, groupPanel,
                                               { dataProvider: provider, codeControl: code })
            verify(editor !== null)
            waitForRendering(editor)
            settle(editor)
            // The view not on show fades out at creation; a loaded machine may stretch the fade.
            tryCompare(findChild(editor, editor.state === "SLIDER" ? "colorRow" : "colorSlider"),
                       "visible", false, 1000)
            return editor
        }

        function part(item, name) {
            var found = findChild(item, name)
            verify(found !== null, name)
            return found
        }

        function entry(name, key, value) {
            return name + " " + code + " " + key + (value === undefined ? "" : " " + value)
        }

        // The centre of an item in the editor's scene, as "x,y".
        function centre(item) {
            var p = item.mapToItem(null, item.width / 2, item.height / 2)
            return p.x + "," + p.y
        }

        // The palette circle runs the dialog from the event loop, after the click's handlers.
        function clickPalette(item) {
            var before = provider.actions().length
            mouseClick(item)
            tryVerify(function () { return provider.actions().length >= before + 3 }, 1000)
        }

        function init() {
            dataServer.setGate(false)
            provider.setViewMode(0)
            provider.answerColors("")
            provider.clearLog()
        }

        function cleanup() {
            compare(warnings.take(), [])
        }

        function test_white_circle_writes_mode_1_without_starting_an_edit() {
            var editor = make()
            var slider = part(editor, "colorSlider")
            mouseClick(part(slider, "whiteRect"))
            compare(provider.actions(), [
                entry("setIntValue", "ColorMode", 1),
                "notifyValuesChanged",
                "editFinished"])
            // The ring moves to the white circle, and takes its colour.
            var ring = part(slider, "ring")
            compare(centre(ring), centre(part(slider, "whiteRect")))
            compare(String(ring.border.color), "#ffffff")
        }

        // The dialog opens at the slider's top-left in the scene; notify and finish follow it
        // whether it was accepted or not.
        function test_palette_circle_runs_the_dialog_at_the_slider_data() {
            return [
                { tag: "accepted", answer: "#ff0000", mode: 2, color: "#ff0000" },
                { tag: "cancelled", answer: "", mode: 0, color: "#000000" },
                { tag: "black", answer: "#000000", mode: 0, color: "#000000" },
            ]
        }
        function test_palette_circle_runs_the_dialog_at_the_slider(data) {
            var editor = make()
            var slider = part(editor, "colorSlider")
            var p = slider.mapToItem(null, 0, 0)
            provider.answerColors(data.answer)
            clickPalette(part(slider, "paletteRect"))
            compare(provider.actions(), [
                "changeColors " + code + " 2 " + Math.floor(p.x) + " " + Math.floor(p.y),
                "notifyValuesChanged",
                "editFinished"])
            compare(slider.colorMode, data.mode)
            var ring = part(slider, "ring")
            var circle = data.mode === 2 ? "paletteRect" : "blackRect"
            compare(centre(ring), centre(part(slider, circle)))
            compare(String(ring.border.color), data.color)
        }

        // A colour chosen while the mode stays 2 reaches the circle and the ring at once.
        function test_palette_circle_follows_the_colour_in_the_same_mode() {
            var editor = make({ ColorMode: 2, Color: "#00ff00" })
            var slider = part(editor, "colorSlider")
            provider.answerColors("#0000ff")
            clickPalette(part(slider, "paletteRect"))
            compare(String(part(slider, "paletteRect").color), "#0000ff")
            compare(String(part(slider, "ring").border.color), "#0000ff")
        }

        function test_circles_grow_while_hovered() {
            var editor = make()
            var slider = part(editor, "colorSlider")
            var names = ["blackRect", "whiteRect", "paletteRect"]
            for (var i = 0; i < names.length; ++i) {
                var circle = part(slider, names[i])
                var before = centre(circle)
                mouseMove(circle, 6, 6)
                compare(circle.width, 14, names[i])
                compare(circle.height, 14, names[i])
                compare(centre(circle), before, names[i])
                mouseMove(slider, 2, 2)
                compare(circle.width, 12, names[i])
                compare(centre(circle), before, names[i])
            }
        }

        // With "Advanced Controls" on, the row holds the same working circles.
        function test_row_view_sets_the_colour_too() {
            provider.setViewMode(2)
            var editor = make({ ColorMode: 2, Color: "#ff0000" })
            compare(editor.state, "ROW")
            var row = part(editor, "colorRow")
            verify(row.visible)
            compare(String(part(row, "ring").border.color), "#ff0000")
            mouseClick(part(row, "blackRect"))
            compare(provider.actions(), [
                entry("setIntValue", "ColorMode", 0),
                "notifyValuesChanged",
                "editFinished"])
            var p = part(row, "colorStrip").mapToItem(null, 0, 0)
            provider.clearLog()
            provider.answerColors("#123456")
            clickPalette(part(row, "paletteRect"))
            compare(provider.actions()[0],
                    "changeColors " + code + " 2 " + Math.floor(p.x) + " " + Math.floor(p.y))
            compare(String(part(row, "paletteRect").color), "#123456")
        }

        function test_locked_objects_take_no_click() {
            var editor = make({ IsEnabled: false })
            compare(editor.opacity, 0.6)
            mouseClick(part(part(editor, "colorSlider"), "whiteRect"))
            compare(provider.actions(), [])
        }

        function channels(hex) {
            return [parseInt(hex.substr(3, 2), 16), parseInt(hex.substr(5, 2), 16),
                    parseInt(hex.substr(7, 2), 16)]
        }

        function near(item, x, y, rgb, tolerance, what) {
            var c = channels(devicePixels.at(item, x + 0.5, y + 0.5))
            for (var i = 0; i < 3; ++i)
                verify(Math.abs(c[i] - rgb[i]) <= tolerance,
                       what + " at " + x + "," + y + ": " + devicePixels.at(item, x + 0.5, y + 0.5))
        }

        // The strip is centred: the circles' centres lie at x 76, 100 and 124 of the slider, the
        // ring's 2-pixel border 7 to 9 pixels from the centre of its circle.
        function test_ring_and_palette_circle_pixels() {
            var editor = make({ ColorMode: 2, Color: "#ff0000" })
            var slider = part(editor, "colorSlider")
            mouseMove(groupPanel, 2, 2)
            waitForRendering(slider)
            devicePixels.grab(slider)
            verify(devicePixels.saveAs("colour-ring@" + scaleName + ".png"))
            near(slider, 124, 4, [255, 0, 0], 0, "ring top")
            near(slider, 131, 12, [255, 0, 0], 0, "ring right")
            near(slider, 76, 12, [0, 0, 0], 0, "black circle")
            near(slider, 100, 12, [255, 255, 255], 0, "white circle")
            // Half the colour over what lies under the circle.
            var under = channels(devicePixels.at(slider, 112.5, 12.5))
            near(slider, 124, 12, [(255 + under[0]) / 2, under[1] / 2, under[2] / 2], 2,
                 "palette circle")
            // No ring round the black circle.
            near(slider, 76, 4, under, 0, "above the black circle")
        }
    }
}
