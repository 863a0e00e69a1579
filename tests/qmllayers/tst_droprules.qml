import QtQuick 2.0
import QtTest 1.2
import "qrc:/qml/resources/qml"

// The drop a dragged row offers over a hovered row, by the kinds of both, whether the hovered
// row is open and the band of the row under the pointer; the server is asked only about drops
// the kinds allow, and its refusal (a section into its own branch) takes the drop away.
Item {
    id: host
    width: 300
    height: 100

    // The fake server: notes each question and answers as told.
    QtObject {
        id: dataServer
        property var asked: []
        property bool refuses: false
        function canInsert(object, target, mode) {
            asked.push(object.name + ">" + target.name + ":" + mode)
            return !refuses
        }
        function notifyDragStarted() {}
        function notifyDragFinished() {}
    }

    // A model item as far as the rules read it.
    Component {
        id: fakeItem
        QtObject {
            property string name
            property string kind
            property bool open: false
            property int depth: 1
            function isTemplate() { return kind === "T" }
            function isFreemesh() { return kind === "F" }
            function isSection() { return kind === "S" }
            function isClosed() { return !open }
            function level() { return depth }
        }
    }

    LayerRow { id: row }

    TestCase {
        name: "DropRules"
        when: windowShown

        function item(name, kind, open, depth) {
            return createTemporaryObject(fakeItem, host,
                                         { name: name, kind: kind, open: open, depth: depth })
        }

        function test_drop_data() {
            // dragged, hovered: kind + level; open: the hovered row; mode 0 none, 1 before,
            // 2 after, 3 into.
            return [
                { tag: "T over T, upper: after", m: "T3", h: "T3", open: false, pos: 0.15, mode: 2, line: "top" },
                { tag: "T over T, middle: none", m: "T3", h: "T3", open: false, pos: 0.5, mode: 0, line: "" },
                { tag: "T over T, lower: before", m: "T3", h: "T3", open: false, pos: 0.85, mode: 1, line: "bottom" },
                { tag: "T over closed F, upper: after", m: "T3", h: "F2", open: false, pos: 0.15, mode: 2, line: "top" },
                { tag: "T over closed F, middle: into", m: "T3", h: "F2", open: false, pos: 0.5, mode: 3, line: "middle" },
                { tag: "T over closed F, lower: before", m: "T3", h: "F2", open: false, pos: 0.85, mode: 1, line: "bottom" },
                { tag: "T over open F, upper: into", m: "T3", h: "F2", open: true, pos: 0.15, mode: 3, line: "middle" },
                { tag: "T over open F, lower: into", m: "T3", h: "F2", open: true, pos: 0.85, mode: 3, line: "bottom" },
                { tag: "T over S: none", m: "T3", h: "S1", open: true, pos: 0.5, mode: 0, line: "" },
                { tag: "F over T: none", m: "F2", h: "T3", open: false, pos: 0.15, mode: 0, line: "" },
                { tag: "F over open S, lower: into", m: "F2", h: "S1", open: true, pos: 0.85, mode: 3, line: "bottom" },
                { tag: "S over S, middle: into", m: "S1", h: "S1", open: false, pos: 0.5, mode: 3, line: "middle" },
                { tag: "S over a deeper F: none", m: "S2", h: "F3", open: false, pos: 0.15, mode: 0, line: "" },
                { tag: "S over an F as deep: after", m: "S2", h: "F2", open: false, pos: 0.15, mode: 2, line: "top" },
                // The bounds belong to the middle band.
                { tag: "T over T at 0.3: none", m: "T3", h: "T3", open: false, pos: 0.3, mode: 0, line: "" },
                { tag: "T over T at 0.7: none", m: "T3", h: "T3", open: false, pos: 0.7, mode: 0, line: "" },
            ]
        }

        function test_drop(data) {
            var m = item("M", data.m[0], false, Number(data.m[1]))
            var h = item("H", data.h[0], data.open, Number(data.h[1]))
            dataServer.refuses = false
            dataServer.asked = []
            var drop = row.dropFor(m, h, data.pos)
            compare(drop.mode, data.mode)
            compare(drop.line, data.line)
            // The server is asked once, about the mode the kinds chose, and only then.
            compare(dataServer.asked, data.mode === 0 ? [] : ["M>H:" + data.mode])
        }

        function test_section_over_itself_asks_nothing() {
            var s = item("S", "S", true, 1)
            dataServer.asked = []
            compare(row.dropFor(s, s, 0.5).mode, 0)
            compare(dataServer.asked, [])
        }

        function test_the_servers_refusal_takes_the_drop_away() {
            var m = item("M", "S", false, 1)
            var h = item("H", "S", true, 2)
            dataServer.asked = []
            dataServer.refuses = true
            var drop = row.dropFor(m, h, 0.5)
            compare(drop.mode, 0)
            compare(drop.line, "")
            compare(dataServer.asked, ["M>H:3"])
            dataServer.refuses = false
        }

        function test_the_row_loads_without_warnings() {
            compare(warnings.take(), [])
        }
    }
}
