import QtQuick 2.0
import QtTest 1.2
import "qrc:/qml/resources/qml"

// The two forms of the six nothing loads that answer input: the slide switch and the drop-down
// prototype, driven by mouse events through the window.
Item {
    id: root
    width: 400
    height: 400

    Component {
        id: tumblerComponent
        Tumbler { x: 20; y: 20 }
    }

    TestCase {
        name: "Tumbler"
        when: windowShown

        property var tumbler: null
        property var knob: null

        function init() {
            tumbler = createTemporaryObject(tumblerComponent, root)
            verify(tumbler !== null)
            knob = findChild(tumbler, "button")
            verify(knob !== null)
        }

        function switchOn() {
            mouseClick(tumbler, 12, 19)
            verify(tumbler.on)
            tryCompare(knob, "x", 1)
        }

        // Presses the knob and moves the pointer a pixel at a time, in the switch's coordinates,
        // until the knob has reached the goal (the drag starts only past the platform's
        // threshold, so the knob trails the pointer); lets it go there. Answers where the knob
        // was at the release.
        function dragKnobTo(goal) {
            var px = knob.x + knob.width / 2
            mousePress(tumbler, px, 19)
            var step = goal < knob.x ? -1 : 1
            for (var i = 0; i < 80 && (step < 0 ? knob.x > goal : knob.x < goal); ++i) {
                px += step
                mouseMove(tumbler, px, 19, -1, Qt.LeftButton)
            }
            var released = knob.x
            mouseRelease(tumbler, px, 19)
            return released
        }

        function test_startsOff() {
            compare(tumbler.on, false)
            compare(tumbler.state, "")
            compare(knob.x, 29)
            compare(tumbler.width, 74)
            compare(tumbler.height, 38)
        }

        function test_clickOnTrackToggles() {
            mouseClick(tumbler, 12, 19)
            compare(tumbler.on, true)
            compare(tumbler.state, "on")
            tryCompare(knob, "x", 1)
            mouseClick(tumbler, 62, 19)
            compare(tumbler.on, false)
            compare(tumbler.state, "off")
            tryCompare(knob, "x", 29)
        }

        // The release's snap runs first and keeps the state at either end; the toggle follows.
        function test_clickOnKnobToggles() {
            mouseClick(knob)
            compare(tumbler.on, true)
            tryCompare(knob, "x", 1)
            mouseClick(knob)
            compare(tumbler.on, false)
            tryCompare(knob, "x", 29)
        }

        // After a drag there is no click: the release place alone decides. Below 10 on, above 20
        // off, between the two the switch flips.
        function test_dragRelease_data() {
            return [
                {tag: "off to the left end", startOn: false, goal: 3, endOn: true},
                {tag: "off to the middle", startOn: false, goal: 15, endOn: true},
                {tag: "off, back at the right", startOn: false, goal: 24, endOn: false},
                {tag: "on to the right end", startOn: true, goal: 27, endOn: false},
                {tag: "on to the middle", startOn: true, goal: 15, endOn: false},
                {tag: "on, still at the left", startOn: true, goal: 7, endOn: true}
            ]
        }

        function test_dragRelease(data) {
            if (data.startOn)
                switchOn()
            var released = dragKnobTo(data.goal)
            if (data.goal < 10)
                verify(released < 10, "released at " + released)
            else if (data.goal > 20)
                verify(released > 20, "released at " + released)
            else
                verify(released >= 10 && released <= 20, "released at " + released)
            compare(tumbler.on, data.endOn)
            compare(tumbler.state, data.endOn ? "on" : "off")
            tryCompare(knob, "x", data.endOn ? 1 : 29)
        }
    }

    TestCase {
        name: "TempCombo"
        when: windowShown

        property var form: null
        property var combo: null
        property var dropDown: null
        property int clicks: 0

        function countClick() { ++clicks }

        // A lower-case file name is no type name: the form is made from its URL.
        function init() {
            var component = Qt.createComponent("qrc:/qml/resources/qml/temp.qml")
            compare(component.status, Component.Ready, component.errorString())
            form = createTemporaryObject(component, root)
            verify(form !== null)
            combo = findChild(form, "comboBox")
            dropDown = findChild(form, "dropDown")
            verify(combo !== null && dropDown !== null)
            clicks = 0
            combo.comboClicked.connect(countClick)
        }

        function open() {
            mouseClick(combo, 50, 15)
            compare(combo.state, "dropDown")
            tryCompare(dropDown, "height", 120)
        }

        // Entries are as high as the combo, in the list under it.
        function clickEntry(i) {
            mouseClick(dropDown, 50, 30 * i + 15)
        }

        // Three entries of 40 px: the list slides open rather than jumping (its speed is a bench matter).
        function test_slidesOpenTo120() {
            compare(dropDown.height, 0)
            var heights = []
            var record = function() { heights.push({h: dropDown.height}) }
            dropDown.heightChanged.connect(record)
            mouseClick(combo, 50, 15)
            tryCompare(dropDown, "height", 120)
            dropDown.heightChanged.disconnect(record)
            // The state puts the end value in place and the transition takes it back to 0
            // before it slides: the slide starts at the last 0.
            var start = -1
            for (var i = 0; i < heights.length; ++i) {
                if (heights[i].h === 0)
                    start = i
            }
            verify(start >= 0, JSON.stringify(heights))
            verify(heights.length - start >= 3, "a jump, no slide: " + JSON.stringify(heights))
            for (i = start + 1; i < heights.length; ++i)
                verify(heights[i].h > heights[i - 1].h, JSON.stringify(heights))
        }

        function test_pickAnotherEmitsOnceTheCurrentNone() {
            open()
            clickEntry(1)
            compare(clicks, 1)
            compare(combo.selectedItem, "Item 2")
            compare(combo.selectedIndex, 1)
            compare(combo.state, "")
            tryCompare(dropDown, "height", 0)

            open()
            clickEntry(1)
            compare(clicks, 1)
            compare(combo.selectedItem, "Item 2")
            compare(combo.state, "")

            // A click on the head of the open list closes it and picks nothing.
            open()
            mouseClick(combo, 50, 15)
            compare(combo.state, "")
            compare(clicks, 1)
        }

        // Closed, the list is clipped away: a click where its entries would be picks nothing.
        function test_closedListTakesNoClicks() {
            mouseClick(form, 50, 32 + 75)
            compare(clicks, 0)
            compare(combo.selectedItem, "Item 1")
            compare(combo.state, "")
        }
    }
}
