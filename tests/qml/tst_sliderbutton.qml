import QtQuick 2.0
import QtTest 1.2
import "qrc:/qml/resources/qml"

Item {
    id: root
    width: 400
    height: 200

    // A ruler as the sliders give their knobs: 150 wide, on black so the bubble's translucent
    // fill can be measured.
    Rectangle {
        id: ruler
        x: 20
        y: 60
        width: 150
        height: 40
        color: "black"
    }

    Component {
        id: knobComponent
        SliderButton {
            y: 4
            property var started: []
            property var finishedValues: []
            property var offs: []
            onEditStarted: started.push(v)
            onEditFinished: finishedValues.push(v)
            onOffChanged: offs.push(off)
        }
    }

    TestCase {
        name: "SliderButton"
        when: windowShown

        function make(properties) {
            var knob = createTemporaryObject(knobComponent, ruler, properties || {})
            verify(knob !== null)
            return knob
        }

        function init() {
            mouseMove(root, 390, 190)
        }

        // Pointer positions in the ruler, which does not move while the knob does.
        function press(knob) {
            mouseMove(ruler, knob.x + 8, 12)
            mousePress(ruler, knob.x + 8, 12)
        }

        function test_travel_and_mapping() {
            var knob = make({ minValue: 0, maxValue: 255, value: 0 })
            compare(knob.minPos, 5)
            compare(knob.maxPos, 129)
            compare(knob.x, 5)
            knob.value = 255
            compare(knob.x, 129)
            compare(knob.getValue(67), 128)
            knob.value = 0
            press(knob)
            mouseMove(ruler, 67 + 8, 12)
            compare(knob.value, 128)
            // The knob sits on its value's position, not on the pointer's.
            compare(knob.x, knob.getButtonPos(128))
            mouseRelease(ruler, 67 + 8, 12)
            compare(knob.started, [0])
            compare(knob.finishedValues, [128])
        }

        function test_drag_writes_only_new_mapped_values() {
            var knob = make({ minValue: 0, maxValue: 10, value: 0 })
            var writes = 0
            knob.valueChanged.connect(function () { writes += 1 })
            press(knob)
            // 124 px of travel for 10 steps: each step takes about 12 px.
            for (var dx = 1; dx <= 30; ++dx)
                mouseMove(ruler, 5 + 8 + dx, 12)
            mouseRelease(ruler, 5 + 8 + 30, 12)
            compare(knob.value, 2)
            compare(writes, 2)
            // Between the steps the knob sits on its value's position.
            compare(knob.x, knob.getButtonPos(2))
        }

        function test_decimals_keep_the_knob_on_the_mapped_value() {
            var knob = make({ minValue: 0, maxValue: 1, decimals: 2, value: 0 })
            press(knob)
            mouseMove(ruler, 5 + 8 + 46, 12)
            mouseRelease(ruler, 5 + 8 + 46, 12)
            compare(knob.value, 0.37)
            compare(knob.x, knob.getButtonPos(0.37))
        }

        function test_drag_back_to_the_last_drags_value_is_written() {
            var knob = make({ minValue: 0, maxValue: 255, value: 0 })
            press(knob)
            mouseMove(ruler, 67 + 8, 12)
            mouseRelease(ruler, 67 + 8, 12)
            compare(knob.value, 128)
            // Set elsewhere: the next drag must write 128 again. (255 puts the knob on a whole
            // pixel, so the grab point stays exact.)
            knob.value = 255
            press(knob)
            mouseMove(ruler, 67 + 8, 12)
            mouseRelease(ruler, 67 + 8, 12)
            compare(knob.value, 128)
            compare(knob.finishedValues, [128, 128])
        }

        // The balloon is made when the pointer first comes to the knob.
        function balloonOf(knob) {
            compare(findChild(knob, "balloon"), null)
            mouseMove(ruler, knob.x + 8, 12)
            var balloon = findChild(knob, "balloon")
            verify(balloon !== null)
            return balloon
        }

        function test_off_value_sticks_within_ten_pixels() {
            var knob = make({ minValue: 0, maxValue: 255, offEnabled: true, offValue: 255 })
            var balloon = balloonOf(knob)
            knob.value = 255
            verify(knob.isOff)
            compare(balloon.text, "off")
            knob.offs = []
            press(knob)
            mouseMove(ruler, 129 + 8 - 9, 12)
            compare(knob.value, 255)
            verify(knob.isOff)
            mouseMove(ruler, 129 + 8 - 12, 12)
            verify(knob.value < 255)
            verify(!knob.isOff)
            mouseRelease(ruler, 129 + 8 - 12, 12)
            compare(knob.offs, [false])
            compare(balloon.text, String(knob.value))
        }

        // Made on the first visit, a balloon shows what the knob holds by then.
        function test_balloon_made_late_shows_the_knob_data() {
            return [
                { tag: "value", off: false, value: 40, text: "40" },
                { tag: "off", off: true, value: 255, text: "off" },
            ]
        }
        function test_balloon_made_late_shows_the_knob(data) {
            var knob = make({ minValue: 0, maxValue: 255, offEnabled: data.off, offValue: 255,
                              maxBalloonValue: 300 })
            knob.value = data.value
            var balloon = balloonOf(knob)
            compare(balloon.text, data.text)
            compare(balloon.maxValue, 300)
            tryCompare(balloon, "state", "SHOWED", 1000)
        }

        function test_hold_near_the_off_position_sets_the_off_value() {
            var knob = make({ minValue: 0, maxValue: 255, offEnabled: true, offValue: 255 })
            knob.value = 250
            knob.offs = []
            press(knob)
            wait(pressAndHoldInterval + 200)
            compare(knob.value, 255)
            compare(knob.offs, [true])
            mouseRelease(ruler, knob.x + 8, 12)
            compare(knob.finishedValues, [])
            compare(findChild(knob, "balloon").state, "EDITED")
        }

        function test_click_opens_the_bubble_and_escape_emits_nothing() {
            var knob = make({ minValue: 0, maxValue: 255 })
            knob.value = 100
            press(knob)
            mouseRelease(ruler, knob.x + 8, 12)
            compare(knob.started, [100])
            compare(knob.finishedValues, [])
            var balloon = findChild(knob, "balloon")
            compare(balloon.state, "EDITED")
            var field = findChild(balloon, "textInput")
            verify(field.activeFocus)
            compare(field.selectedText, "100")
            keyClick(Qt.Key_4)
            keyClick(Qt.Key_Escape)
            compare(knob.value, 100)
            compare(knob.finishedValues, [])
            compare(balloon.text, "100")
        }

        function test_typed_value_beyond_the_knob_range_data() {
            return [
                { tag: "inside both", typed: "40", value: 40, emitted: 40 },
                { tag: "wider bubble", typed: "150", value: 150, emitted: 100 },
                { tag: "beyond the bubble", typed: "300", value: 200, emitted: 100 },
            ]
        }
        function test_typed_value_beyond_the_knob_range(data) {
            var knob = make({ minValue: 0, maxValue: 100, maxBalloonValue: 200, value: 10 })
            press(knob)
            mouseRelease(ruler, knob.x + 8, 12)
            var balloon = findChild(knob, "balloon")
            compare(balloon.state, "EDITED")
            for (var i = 0; i < data.typed.length; ++i)
                keyClick(data.typed[i])
            keyClick(Qt.Key_Return)
            compare(knob.value, data.value)
            compare(knob.finishedValues, [data.emitted])
            compare(knob.x, knob.getButtonPos(data.emitted))
        }

        function test_offChanged_on_every_change_without_off_value() {
            var knob = make({ value: 1 })
            knob.offs = []
            knob.value = 2
            knob.value = 3
            compare(knob.offs, [false, false])
        }

        function test_degenerate_range_and_travel_data() {
            return [
                { tag: "empty range", properties: { minValue: 5, maxValue: 5 }, width: 150 },
                { tag: "empty travel", properties: { minValue: 0, maxValue: 10 }, width: 26 },
            ]
        }
        function test_degenerate_range_and_travel(data) {
            ruler.width = data.width
            var knob = make(data.properties)
            knob.value = 5
            compare(knob.x, 5)
            press(knob)
            mouseMove(ruler, 40, 12)
            mouseRelease(ruler, 40, 12)
            compare(knob.value, 5)
            compare(knob.x, 5)
            verify(!isNaN(knob.finishedValues[0]))
            ruler.width = 150
        }

        function test_bad_values_keep_the_knob_on_the_ruler_data() {
            return [
                { tag: "NaN", value: NaN, expected: 40, x: 5 + 124 * 40 / 255 },
                { tag: "infinity", value: Infinity, expected: Infinity, x: 129 },
                { tag: "huge", value: 1e308, expected: 1e308, x: 129 },
                { tag: "minus infinity", value: -Infinity, expected: -Infinity, x: 5 },
            ]
        }
        function test_bad_values_keep_the_knob_on_the_ruler(data) {
            var knob = make({ minValue: 0, maxValue: 255 })
            var balloon = balloonOf(knob)
            knob.value = 40
            knob.value = data.value
            compare(knob.value, data.expected)
            fuzzyCompare(knob.x, Math.floor(data.x), 1)
            var text = balloon.text
            verify(text.indexOf("NaN") < 0 && text.indexOf("nf") < 0, text)
        }

        function test_cups_are_drawn_at_device_resolution_data() {
            // Points in the knob's 16 x 16 square: the cup's left and right halves, the body.
            return [
                { tag: "black", cup: "BLACK_CUP", left: "black", right: "black" },
                { tag: "white", cup: "WHITE_CUP", left: "white", right: "white" },
                { tag: "black left", cup: "BW_CUP", left: "black", right: "white" },
                { tag: "black right", cup: "WB_CUP", left: "white", right: "black" },
                { tag: "none", cup: "", left: "body", right: "body" },
            ]
        }
        function test_cups_are_drawn_at_device_resolution(data) {
            var knob = make({ minValue: 0, maxValue: 100, state: data.cup })
            knob.value = 50
            var canvas = findChild(knob, "buttonCanvas")
            compare(canvas.width, 16 * devicePixelRatio)
            waitForRendering(knob)
            wait(50)
            windowGrab.grab(root)
            var ratio = windowGrab.ratio()
            compare(ratio, devicePixelRatio)
            windowGrab.save(artifactsDir + "/knob-" + (data.cup || "plain") + "@" + ratio + "x.png")
            function at(lx, ly) { return windowGrab.pixel(knob, lx, ly) }
            function check(c, kind, where) {
                if (kind === "black")
                    verify(c.r < 0.15 && c.g < 0.15 && c.b < 0.15, where + " " + c)
                else if (kind === "white")
                    verify(c.r > 0.9 && c.g > 0.9 && c.b > 0.9, where + " " + c)
                else
                    verify(c.r > 0.7 && c.r < 1 && Math.abs(c.r - c.b) < 0.1, where + " " + c)
            }
            check(at(6.5, 8.2), data.left, "left")
            check(at(9.5, 8.2), data.right, "right")
            // The body's gradient ends darker at the bottom than at the top.
            var top = at(8, 3), bottom = at(8, 13.5)
            verify(top.r > bottom.r, top + " " + bottom)
            // Outside the disc the black ruler shows.
            var corner = at(0.5, 0.5)
            verify(corner.r < 0.1, corner)
        }
    }

    TestCase {
        name: "Balloon"
        when: windowShown

        // The other tests run under the German default the setup gives.
        function cleanup() {
            localeSwitch.setDefault("de_DE")
        }

        Component {
            id: balloonComponent
            Balloon {
                x: 60
                y: 20
                property var emitted: []
                onEditingFinished: emitted.push(v)
            }
        }

        function make(properties) {
            var balloon = createTemporaryObject(balloonComponent, ruler, properties || {})
            verify(balloon !== null)
            return balloon
        }

        function test_text_has_four_significant_digits_data() {
            return [
                { tag: "integer", value: 255, text: "255" },
                { tag: "two thirds", value: 2 / 3, text: "0.6667" },
                { tag: "large", value: 12345.6, text: "1.235e+04" },
                { tag: "negative", value: -1.5, text: "-1.5" },
                { tag: "clamped", value: 1e308, text: "1e+06" },
                { tag: "NaN", value: NaN, text: "0" },
            ]
        }
        function test_text_has_four_significant_digits(data) {
            compare(Qt.locale().decimalPoint, ",")
            var balloon = make({ minValue: -10, maxValue: 1e6 })
            balloon.value = data.value
            compare(balloon.text, data.text)
        }

        function typeInto(balloon, text) {
            balloon.startEdit()
            var field = findChild(balloon, "textInput")
            verify(field.activeFocus)
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_enter_emits_the_shown_number_data() {
            return [
                { tag: "above the range", max: 255, typed: "300", emitted: 255 },
                { tag: "rounded to four digits", max: 1000, typed: "123.456", emitted: 123.5 },
                { tag: "not a number", max: 255, typed: "-", emitted: 40 },
            ]
        }
        function test_enter_emits_the_shown_number(data) {
            var balloon = make({ maxValue: data.max, decimals: 3 })
            balloon.value = 40
            typeInto(balloon, data.typed)
            keyClick(Qt.Key_Return)
            compare(balloon.emitted, [data.emitted])
            compare(balloon.text, String(data.emitted))
            compare(balloon.state, "SHOWED")
        }

        // The bubble validates, writes and reads C numbers under any system locale; text that
        // is no number emits nothing. The keys pass the validator as a user's would.
        function test_typed_text_under_a_locale_data() {
            var texts = [
                { text: "1.5", decimals: 3, value: 1.5, emitted: [1.5] },
                // No decimals: the point is taken, the digit after it is not.
                { text: "1.5", decimals: 0, value: 1, emitted: [1] },
                { text: "1,5", decimals: 3, value: 40, emitted: [] },
                { text: "", decimals: 3, value: 40, emitted: [] },
                { text: "12abc", decimals: 3, value: 12, emitted: [12] },
                { text: "-0", decimals: 3, value: 0, emitted: [0] },
                { text: "1e3", decimals: 3, value: 255, emitted: [255] },
            ]
            var rows = []
            var locales = ["en_US", "de_DE"]
            for (var n = 0; n < locales.length; ++n) {
                for (var i = 0; i < texts.length; ++i) {
                    var row = { tag: locales[n] + " \"" + texts[i].text + "\" " + texts[i].decimals,
                                locale: locales[n] }
                    for (var key in texts[i])
                        row[key] = texts[i][key]
                    rows.push(row)
                }
            }
            return rows
        }
        function test_typed_text_under_a_locale(data) {
            localeSwitch.setDefault(data.locale)
            var balloon = make({ maxValue: 255, decimals: data.decimals })
            balloon.value = 40
            balloon.startEdit()
            keyClick(Qt.Key_Delete)
            compare(balloon.text, "")
            for (var i = 0; i < data.text.length; ++i)
                keyClick(data.text[i])
            keyClick(Qt.Key_Return)
            compare(balloon.value, data.value)
            compare(balloon.text, String(data.value))
            compare(balloon.emitted, data.emitted)
            compare(balloon.state, "SHOWED")
        }

        function test_up_and_down_step_and_the_text_stays_in_range() {
            var balloon = make({ maxValue: 100 })
            balloon.value = 95
            balloon.startEdit()
            keyClick(Qt.Key_Up)
            compare(balloon.value, 96)
            keyPress(Qt.Key_Shift)
            keyClick(Qt.Key_Up)
            keyRelease(Qt.Key_Shift)
            compare(balloon.value, 106)
            compare(balloon.text, "100")
            keyClick(Qt.Key_Down)
            compare(balloon.value, 105)
            keyClick(Qt.Key_Return)
            compare(balloon.emitted, [100])
        }

        function test_escape_restores_and_emits_nothing() {
            var balloon = make()
            balloon.value = 12
            typeInto(balloon, "99")
            keyClick(Qt.Key_Escape)
            compare(balloon.value, 12)
            compare(balloon.text, "12")
            compare(balloon.emitted, [])
        }

        function test_shows_and_hides_after_100_ms_and_stays_while_typing() {
            var balloon = make()
            compare(balloon.opacity, 0)
            balloon.show()
            wait(60)
            compare(balloon.state, "HIDDEN")
            tryCompare(balloon, "state", "SHOWED", 200)
            // Fading in takes 200 ms.
            verify(balloon.opacity < 1)
            tryCompare(balloon, "opacity", 1, 400)
            balloon.hide()
            wait(60)
            compare(balloon.state, "SHOWED")
            tryCompare(balloon, "state", "HIDDEN", 200)
            tryCompare(balloon, "opacity", 0, 400)

            balloon.show()
            tryCompare(balloon, "state", "SHOWED", 300)
            balloon.startEdit()
            balloon.hide()
            wait(300)
            compare(balloon.state, "EDITED")
            compare(balloon.opacity, 1)
            keyClick(Qt.Key_Return)
            compare(balloon.state, "HIDDEN")
        }

        function test_fill_over_black_at_device_resolution() {
            var balloon = make({ x: 60, y: 10 })
            balloon.value = 128
            balloon.show()
            tryCompare(balloon, "opacity", 1, 600)
            waitForRendering(balloon)
            wait(50)
            windowGrab.grab(root)
            var ratio = windowGrab.ratio()
            compare(ratio, devicePixelRatio)
            compare(findChild(balloon, "balloonCanvas").width, balloon.width * ratio)
            windowGrab.save(artifactsDir + "/balloon@" + ratio + "x.png")
            function at(lx, ly) { return windowGrab.pixel(balloon, lx, ly) }
            // "#D0969cac" over black: each channel times 0xd0 / 255.
            var c = at(1.5, 7)
            fuzzyCompare(c.r * 255, 0x96 * 0xd0 / 255, 4)
            fuzzyCompare(c.g * 255, 0x9c * 0xd0 / 255, 4)
            fuzzyCompare(c.b * 255, 0xac * 0xd0 / 255, 4)
            // The pointer's tip at the bottom centre; black beside it.
            verify(at(balloon.width / 2, 15.5).r > 0.3)
            verify(at(2, 16).r < 0.05)
        }
    }
}
