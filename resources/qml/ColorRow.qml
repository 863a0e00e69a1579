import QtQuick 2.0

// The row view of the colour editor. A colour has no number to type, so the row holds the same
// three circles as the slider view, working the same way.
Item {
    id: styleRow
    width: 200
    height: 24

    property string colorTemplate: "black"
    property int colorMode: 0
    // The strip, for the place at which the colour dialog opens.
    property alias strip: colorStrip

    signal editingStarted()
    signal editingFinished()

    // Handed on at every change: a click sets the strip's own mode.
    onColorTemplateChanged: colorStrip.colorTemplate = colorTemplate
    onColorModeChanged: colorStrip.colorMode = colorMode

    ColorSlider {
        id: colorStrip
        objectName: "colorStrip"
        anchors.fill: parent
        colorTemplate: "black"
        colorMode: 0
        onEditingStarted: styleRow.editingStarted()
        onEditingFinished: {
            styleRow.colorMode = colorStrip.colorMode
            styleRow.editingFinished()
        }
    }
}
