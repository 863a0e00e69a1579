import QtQuick 2.0

// The order of the dashes: dark dashes where the picture is light (0) or inverted (1).
ItemsListBox {
    id: dashesGradientBox
    x: 0
    y: 0
    width: 24
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    model: gradientModel

    ListModel {
        id: gradientModel
        ListElement { icon: "images/dashes_bw.png"; itemId: 0 }
        ListElement { icon: "images/dashes_wb.png"; itemId: 1 }
    }
}
