import QtQuick 2.0

// The direction of the thickness gradient: thick strokes on dark parts (0) or on light parts (1).
ItemsListBox {
    id: thicknessGradientBox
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
