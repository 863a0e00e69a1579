import QtQuick 2.0

// The inversion of a brightness band: not inverted (0) or inverted (1).
ItemsListBox {
    id: gradientListBox
    x: 0
    y: 0
    width: 24
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    model: gradientModel

    ListModel {
        id: gradientModel
        ListElement { icon: "images/thickness_wb.png"; itemId: 0 }
        ListElement { icon: "images/thickness_bw.png"; itemId: 1 }
    }
}
