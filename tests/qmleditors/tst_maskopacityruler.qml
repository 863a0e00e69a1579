import QtQuick 2.0
import QtTest 1.2

// The dotted strip: 29 cells of 5 pixels, black dots on the even ones, cut at 110 pixels.
Item {
    id: host
    width: 200
    height: 40

    TestCase {
        name: "MaskOpacityRuler"
        when: windowShown

        function test_dots_alternate_and_the_strip_is_cut() {
            warnings.take()
            var component = Qt.createComponent("qrc:/qml/resources/qml/MaskOpacityRuler.qml")
            compare(component.status, Component.Ready, component.errorString())
            var ruler = createTemporaryObject(component, host, { x: 10, y: 10 })
            verify(ruler !== null)
            waitForRendering(ruler)
            compare(warnings.take(), [])
            compare(ruler.width, 110)
            compare(ruler.height, 5)
            verify(ruler.clip)

            var grid = ruler.children[0]
            var cells = []
            for (var i = 0; i < grid.children.length; ++i)
                if (grid.children[i].width === 5)
                    cells.push(grid.children[i])
            compare(cells.length, 29)
            for (i = 0; i < cells.length; ++i) {
                compare(cells[i].x, i * 5)
                compare(Qt.colorEqual(cells[i].color, i % 2 === 0 ? "black" : "transparent"), true,
                        "cell " + i)
            }
            // The last cells lie beyond the cut.
            verify(cells[28].x + 5 > ruler.width)
        }
    }
}
