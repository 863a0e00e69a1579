import QtQuick 2.0
import QtTest 1.2
import "qrc:/qml/resources/qml"
import "qrc:/qml/resources/qml/Global.js" as Global

Item {
    id: root
    width: 400
    height: 200

    // The provider the property rows declare; the widget finds it by name.
    property QtObject dataProvider: QtObject {
        property int enterCount: 0
        function editEnterPressed() { enterCount += 1 }
    }

    Component {
        id: spinComponent
        SpinEdit {
            x: 40
            y: 60
            property var finished: []
            onEditingFinished: finished.push(value)
        }
    }

    TestCase {
        id: test
        name: "SpinEdit"
        when: windowShown

        function make(properties) {
            var p = properties || {}
            var spin = createTemporaryObject(spinComponent, root, p)
            verify(spin !== null)
            return spin
        }
        function field(spin) { return findChild(spin, "textInput") }
        function focusField(spin) {
            mouseClick(field(spin), 2, 5)
            verify(field(spin).activeFocus)
        }
        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }
        function selectAllAndType(spin, text) {
            field(spin).selectAll()
            typeText(text)
        }

        // The other files' tests run under the German default the setup gives.
        function cleanup() {
            localeSwitch.setDefault("de_DE")
        }

        function init() {
            root.dataProvider.enterCount = 0
            hubProbe.setPanelEditing(false)
            Global.controlEditModeChanged = false
            mouseMove(root, 390, 190)
        }

        function test_format_data() {
            return [
                { tag: "1.5 with two decimals", decimals: 2, value: 1.5, text: "1.50" },
                { tag: "9.99 with two decimals", decimals: 2, value: 9.99, text: "9.99" },
                { tag: "cut to three digits", decimals: 0, value: 1.23456, text: "1.234" },
                { tag: "negative cut", decimals: 0, value: -1.2345, text: "-1.235" },
                { tag: "nearly three", decimals: 0, value: 2.9999, text: "3" },
                { tag: "plain half", decimals: 0, value: 12.5, text: "12.5" },
                { tag: "no grouping", decimals: 2, value: 1234.5, text: "1234.50", max: 10000 },
                { tag: "above the range", decimals: 0, value: 250, text: "100" },
                { tag: "below the range", decimals: 1, value: -250, text: "-100.0" },
                { tag: "wild decimals", decimals: 1e9, value: 0.5, text: "0.5000000000" },
            ]
        }
        function test_format(data) {
            // The system default uses a comma: the widget must not follow it.
            compare(Qt.locale().decimalPoint, ",")
            var spin = make({ decimals: data.decimals, maxValue: data.max || 100 })
            spin.value = data.value
            compare(field(spin).text, data.text)
        }

        function test_bad_values_data() {
            return [
                { tag: "NaN", value: NaN, text: "7" },
                { tag: "infinity", value: Infinity, text: "100" },
                { tag: "minus infinity", value: -Infinity, text: "-100" },
                { tag: "huge", value: 1e308, text: "100" },
            ]
        }
        function test_bad_values(data) {
            var spin = make()
            spin.value = 7
            spin.value = data.value
            compare(field(spin).text, data.text)
        }

        function test_bad_text_data() {
            return [
                { tag: "letters", text: "abc", value: 5, finished: [] },
                { tag: "minus sign", text: "-", value: 5, finished: [] },
                { tag: "point", text: ".", value: 5, finished: [] },
                { tag: "fifty digits", text: "12345678901234567890123456789012345678901234567890",
                  value: 100, finished: [100] },
            ]
        }
        function test_bad_text(data) {
            var spin = make()
            spin.value = 5
            focusField(spin)
            spin.was_changed = true
            field(spin).text = data.text
            spin.stopEditing()
            compare(spin.value, data.value)
            compare(field(spin).text, String(data.value))
            compare(spin.finished, data.finished)
        }

        // One rule for every typed text, whatever the system's locale: a C number, wholly, or
        // nothing happens. The angle was 30 and has just been typed to 45.
        function test_typed_text_under_a_locale_data() {
            var texts = [
                { text: "xyz", value: 45 },
                { text: "1,5", value: 45 },
                { text: "1.5", value: 1.5, shown: "1.5" },
                { text: "", value: 45 },
                { text: "12abc", value: 45 },
                { text: "-", value: 45 },
                { text: "Infinity", value: 45 },
                { text: "-0", value: 0, shown: "0" },
                { text: "1e3", value: 180, shown: "180" },
                { text: " 7", value: 7, shown: "7" },
                { text: "1.", value: 1, shown: "1" },
                { text: ".5", value: 0.5, shown: "0.5" },
            ]
            var rows = []
            var locales = ["en_US", "de_DE"]
            for (var n = 0; n < locales.length; ++n) {
                var l = locales[n]
                for (var i = 0; i < texts.length; ++i) {
                    var row = { tag: l + " \"" + texts[i].text + "\"", locale: l }
                    for (var key in texts[i])
                        row[key] = texts[i][key]
                    rows.push(row)
                }
            }
            return rows
        }
        function test_typed_text_under_a_locale(data) {
            localeSwitch.setDefault(data.locale)
            var spin = make({ minValue: -180, maxValue: 180 })
            spin.value = 30
            focusField(spin)
            selectAllAndType(spin, "45")
            keyClick(Qt.Key_Return)
            compare(spin.finished, [45])
            compare(root.dataProvider.enterCount, 1)

            focusField(spin)
            field(spin).selectAll()
            keyClick(Qt.Key_Delete)
            typeText(data.text)
            compare(field(spin).text, data.text)
            keyClick(Qt.Key_Return)
            compare(spin.value, data.value)
            var taken = data.shown !== undefined
            compare(field(spin).text, taken ? data.shown : "45")
            compare(spin.finished, taken ? [45, data.value] : [45])
            // Text that is no number asks for no render either.
            compare(root.dataProvider.enterCount, taken ? 2 : 1)
            verify(!field(spin).activeFocus)
        }

        function test_steps_past_the_bound_end_at_it() {
            var spin = make({ minValue: 0, maxValue: 10 })
            spin.value = 10
            focusField(spin)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            compare(field(spin).text, "10")
            compare(spin.value, 13)
            keyClick(Qt.Key_Down)
            compare(spin.value, 12)
            compare(field(spin).text, "10")
            spin.stopEditing()
            compare(spin.value, 10)
            compare(spin.finished, [10])
        }

        function test_letters_and_enter_restore_the_number() {
            var spin = make()
            spin.value = 5
            focusField(spin)
            selectAllAndType(spin, "abc")
            keyClick(Qt.Key_Return)
            compare(field(spin).text, "5")
            compare(spin.value, 5)
            compare(spin.finished, [])
            compare(root.dataProvider.enterCount, 0)
            verify(!field(spin).activeFocus)
            compare(spin.state, "PASSIVE")
        }

        function test_click_into_another_field_ends_at_the_bound() {
            var spin = make({ maxValue: 100 })
            var other = make({ x: 200 })
            spin.value = 20
            focusField(spin)
            selectAllAndType(spin, "150")
            compare(field(spin).text, "150")
            mouseClick(field(other), 2, 5)
            compare(spin.finished, [100])
            compare(field(spin).text, "100")
            verify(field(other).activeFocus)
        }

        function test_escape_restores_the_value_from_before() {
            var spin = make()
            spin.value = 7
            focusField(spin)
            selectAllAndType(spin, "42")
            keyClick(Qt.Key_Escape)
            compare(spin.value, 7)
            compare(field(spin).text, "7")
            compare(spin.finished, [7])
        }

        function test_focus_in_and_out_reaches_the_server_without_a_signal() {
            var spin = make()
            spin.value = 3
            var started = 0
            spin.editingStarted.connect(function () { started += 1 })
            focusField(spin)
            verify(hubProbe.panelEditing())
            compare(started, 1)
            field(spin).focus = false
            verify(!hubProbe.panelEditing())
            compare(spin.finished, [])
            compare(spin.value, 3)
        }

        function test_shift_steps_ten_times() {
            var spin = make({ incriment: 0.5 })
            spin.value = 1
            focusField(spin)
            keyPress(Qt.Key_Shift)
            keyClick(Qt.Key_Up)
            compare(spin.value, 6)
            // The plus button, with Shift still held in the field.
            var plus = findChild(spin, "plusMouseArea")
            mouseClick(plus, 9, 5)
            compare(spin.value, 11)
            keyRelease(Qt.Key_Shift)
            keyClick(Qt.Key_Down)
            compare(spin.value, 10.5)
        }

        function test_active_field_is_ten_wider() {
            var spin = make()
            spin.value = 1
            compare(spin.width, 52)
            focusField(spin)
            tryCompare(spin, "width", 62)
            tryCompare(findChild(spin, "spinner"), "opacity", 1)
            spin.stopEditing()
            tryCompare(spin, "width", 52)
            tryCompare(findChild(spin, "spinner"), "opacity", 0)
        }

        function test_formatted_value_is_never_cut() {
            var spin = make({ decimals: 2, maxValue: 1000, incriment: 0.1 })
            spin.value = 123.45
            compare(field(spin).text, "123.45")
            focusField(spin)
            keyClick(Qt.Key_Up)
            compare(field(spin).text, "123.55")
            keyClick(Qt.Key_Return)
            compare(spin.finished, [123.55])
        }

        function test_input_mask_sets_the_length() {
            var spin = make({ inputMask: "xx" })
            spin.value = 12
            focusField(spin)
            selectAllAndType(spin, "987")
            compare(field(spin).text, "98")
        }

        function test_destroyed_while_active_gives_the_keys_back() {
            var spin = make()
            spin.value = 4
            var finished = 0
            spin.editingFinished.connect(function () { finished += 1 })
            focusField(spin)
            selectAllAndType(spin, "9")
            verify(hubProbe.panelEditing())
            spin.destroy()
            wait(0)
            verify(!hubProbe.panelEditing())
            compare(finished, 0)
        }

        function stepTimes(spin, holdMs) {
            var times = []
            var start = 0
            spin.valueChanged.connect(function () { times.push(Date.now() - start) })
            var plus = findChild(spin, "plusMouseArea")
            // The field is active already, so the first step's activation and its animations
            // do not fall into the rhythm measured.
            field(spin).forceActiveFocus()
            wait(300)
            mouseMove(plus, 9, 5)
            start = Date.now()
            mousePress(plus, 9, 5)
            wait(holdMs)
            mouseRelease(plus, 9, 5)
            return times
        }

        function test_held_plus_repeats_faster_then_every_50_ms() {
            var spin = make({ maxValue: 100000 })
            spin.value = 0
            var times = stepTimes(spin, 1100)
            verify(times.length >= 8, times)
            // Qt Quick timers tick with the frames, so single gaps wander by a frame or two;
            // the time of each step from the press does not.
            var first = [500, 590, 670, 740, 800]
            for (var i = 0; i < times.length - 1; ++i) {
                var expected = i < first.length ? first[i] : 800 + 50 * (i - 4)
                verify(times[i] >= expected - 50 && times[i] <= expected + 150,
                       "step " + i + ": " + times)
            }
            // Held for 1100 ms: eleven steps at the most, then the release's own step.
            verify(times.length <= 12, times)
            verify(times[times.length - 1] >= 1050, times)
            compare(spin.value, times.length)

            // The shortened interval stays: the second hold steps 450 ms after the press.
            var spin2times = stepTimes(spin, 700)
            verify(spin2times[0] >= 410 && spin2times[0] < 600, spin2times)
            for (var k = 1; k < spin2times.length - 1; ++k)
                verify(spin2times[k] - spin2times[0] >= 50 * k - 40, spin2times)
        }

        function test_long_hold_never_steps_faster_than_50_ms() {
            var spin = make({ maxValue: 100000 })
            spin.value = 0
            var times = stepTimes(spin, 3000)
            // 500 ms to the first step, then at most one step per 50 ms, plus the release.
            verify(times.length <= 2 + Math.floor((3000 - 500) / 50) + 1, times.length)
            compare(spin.value, times.length)
        }

        function tipShown(spin) { return spin.toolTip !== null && spin.toolTip.visible }

        function test_tool_tip_after_resting() {
            var spin = make({ toolTipText: "Interval" })
            spin.value = 1
            // Made only when first needed.
            compare(spin.toolTip, null)
            mouseMove(spin, 30, 12)
            wait(900)
            verify(!tipShown(spin))
            tryVerify(function () { return tipShown(spin) }, 1000)
            compare(spin.toolTip.text, "Interval")
            compare(spin.toolTip.parent, spin)
            fuzzyCompare(spin.toolTip.x + spin.toolTip.width / 2, spin.width / 2, 0.5)
            compare(spin.toolTip.y, -20)
            tryCompare(spin.toolTip, "opacity", 1, 1000)
            mouseMove(root, 390, 190)
            tryCompare(spin.toolTip, "visible", false, 1000)
        }

        function test_tool_tip_skipped_once_after_an_edit_mode_switch() {
            var spin = make({ toolTipText: "Interval" })
            spin.value = 1
            Global.controlEditModeChanged = true
            mouseMove(spin, 30, 12)
            wait(1400)
            verify(!tipShown(spin))
            verify(!Global.controlEditModeChanged)
            // The next entry shows it again.
            mouseMove(root, 390, 190)
            mouseMove(spin, 30, 12)
            tryVerify(function () { return tipShown(spin) }, 2000)
        }

        function test_no_tool_tip_without_text() {
            var spin = make()
            spin.value = 1
            mouseMove(spin, 30, 12)
            wait(1400)
            compare(spin.toolTip, null)
        }

        function test_grab_shows_frame_pictures_at_device_resolution() {
            var spin = make()
            spin.value = 1
            waitForRendering(spin)
            windowGrab.grab(root)
            var ratio = windowGrab.ratio()
            compare(ratio, devicePixelRatio)
            windowGrab.save(artifactsDir + "/spinedit@" + ratio + "x.png")
            // Inside the frame's dark field, left of the digits.
            var c = windowGrab.pixel(spin, 2, 20)
            verify(c.r < 0.3 && c.g < 0.3 && c.b < 0.35 && c.a > 0.9, c)
        }
    }
}
