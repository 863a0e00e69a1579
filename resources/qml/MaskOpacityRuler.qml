import QtQuick 2.0

// A dotted strip: round black dots on every other cell of a row, cut to the ruler's width.
Item {
    id: item
    width: 110
    height: 5
    clip: true

    property int transparent: 100

    Grid {
        id: grid
        anchors.fill: parent
        property int cellSide: 5
        rows: 1
        columns: 145 / cellSide

        Repeater {
            model: grid.columns * grid.rows
            delegate: Rectangle {
                width: grid.cellSide
                height: grid.cellSide
                radius: 3
                antialiasing: true
                color: index % 2 === 0 ? "black" : "transparent"
            }
        }
    }
}
