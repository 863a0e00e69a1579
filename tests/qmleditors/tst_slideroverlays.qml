import QtQuick 2.0
import QtTest 1.2
import "qrc:/qml/resources/qml"

// The "Off" panel and the smoothing sample, each over a plain background whose colour no drawing
// uses.
Item {
    id: host
    width: 300
    height: 200

    Rectangle {
        id: background
        x: 20
        y: 20
        width: 200
        height: 60
        color: "#00ff00"
    }

    Component {
        id: panelComponent
        Item {
            x: 20
            y: 20
            width: 200
            height: 24
            property alias panel: panel
            OffPanel { id: panel }
        }
    }

    Component {
        id: smoothComponent
        SmoothCanvas {
            x: 40
            y: 30
            lineColor: "#ff0000"
        }
    }

    TestCase {
        name: "SliderOverlays"
        when: windowShown

        function cleanup() {
            compare(warnings.take(), [])
        }

        function makePanel() {
            var holder = createTemporaryObject(panelComponent, host)
            verify(holder !== null)
            waitForRendering(holder)
            return holder.panel
        }

        function test_panel_starts_opaque_in_its_base_state() {
            var panel = makePanel()
            compare(panel.state, "")
            compare(panel.opacity, 1)
            compare(panel.radius, 12)
            compare(findChild(panel, "offLabel").text, "Off")
            devicePixels.grab(panel)
            // Away from the word, the panel hides what lies under it in the slider's colour.
            compare(devicePixels.at(panel, 20.5, 12.5), "#ff3a3d48")
            compare(devicePixels.at(panel, 180.5, 12.5), "#ff3a3d48")
            // The rounded ends let the background through at the corners.
            compare(devicePixels.at(panel, 0.5, 0.5), "#ff00ff00")
        }

        // Runs one change of the panel and tells how long its fade took and which opacities it
        // passed through. A loaded machine may stretch a fade, never shorten it.
        function fade(panel, change, target) {
            var seen = []
            var record = function () { seen.push(panel.opacity) }
            panel.opacityChanged.connect(record)
            var start = Date.now()
            change()
            tryCompare(panel, "opacity", target, 1000)
            var took = Date.now() - start
            panel.opacityChanged.disconnect(record)
            var between = seen.filter(function (o) { return o > 0 && o < 1 })
            return { took: took, between: between.length }
        }

        function test_panel_fades_in_and_out_in_a_tenth_of_a_second() {
            var panel = makePanel()
            panel.enabled = false
            compare(panel.state, "OFF")
            compare(panel.opacity, 1)
            var out = fade(panel, function () { panel.enabled = true }, 0)
            compare(panel.state, "ON")
            verify(out.took >= 90, out.took)
            verify(out.between > 0, "no opacity between 1 and 0")
            var back = fade(panel, function () { panel.enabled = false }, 1)
            compare(panel.state, "OFF")
            verify(back.took >= 90, back.took)
            verify(back.between > 0, "no opacity between 0 and 1")
            // The same value again changes nothing.
            var again = fade(panel, function () { panel.enabled = false }, 1)
            compare(again.between, 0)
            compare(panel.state, "OFF")
        }

        function test_panel_state_set_directly() {
            var panel = makePanel()
            panel.state = "ON"
            tryCompare(panel, "opacity", 0, 200)
            // Its own flag still reads true: a user may set either.
            verify(panel.enabled)
        }

        function makeCanvas(w, h) {
            var canvas = createTemporaryObject(smoothComponent, host,
                                               { width: w * devicePixelRatio,
                                                 height: h * devicePixelRatio })
            verify(canvas !== null)
            canvas.requestPaint()
            verify(devicePixels.grabSettled(canvas), "the drawing kept changing")
            return canvas
        }

        // The shade at a logical point of the 100 x 24 item: device pixel (2x + 1, 2y + 1) at
        // ratio 2.
        function red(canvas, x, y) {
            var c = devicePixels.at(host, 40 + x + 0.5, 30 + y + 0.5)
            return parseInt(c.substr(3, 2), 16)
        }
        function green(canvas, x, y) {
            var c = devicePixels.at(host, 40 + x + 0.5, 30 + y + 0.5)
            return parseInt(c.substr(5, 2), 16)
        }

        function test_sample_stroke_passes_its_vertices() {
            var canvas = makeCanvas(100, 24)
            verify(devicePixels.saveAs("smooth-canvas@" + scaleName + ".png"))
            // Start, the first drop and the peaks every 8 px, 4 px above and below the middle, up
            // to the last one, which ends at 88. Lower peaks are read a pixel up, so that the
            // device pixel read at ratio 2 lies inside the 2 px line as well.
            var on = [[12, 12], [14, 14], [15, 15], [24, 8], [32, 15], [40, 8], [48, 15],
                      [56, 8], [64, 15], [72, 8], [80, 15], [87, 8]]
            for (var i = 0; i < on.length; ++i) {
                verify(red(canvas, on[i][0], on[i][1]) > 150,
                       "at " + on[i] + ": " + red(canvas, on[i][0], on[i][1]))
            }
            // Nothing before the start, beyond the last peak, or far from the middle.
            var off = [[6, 12], [94, 12], [50, 2], [50, 22], [20, 20]]
            for (i = 0; i < off.length; ++i) {
                compare(red(canvas, off[i][0], off[i][1]), 0, "at " + off[i])
                compare(green(canvas, off[i][0], off[i][1]), 255, "at " + off[i])
            }
        }

        // Three steps wide or less, the path holds its start only.
        function test_narrow_sample_draws_nothing() {
            var canvas = makeCanvas(24, 24)
            for (var x = 0; x < 24; ++x) {
                for (var y = 0; y < 24; y += 2)
                    compare(red(canvas, x, y), 0, "at " + x + ", " + y)
            }
        }
    }
}
