import QtQuick 2.0

// The row view of the colour editor. A colour has no number to type, so the row holds the same
// three circles as the slider view, working the same way; they are built when the row is first
// needed.
Item {
    id: styleRow
    width: 200
    height: 24

    property string colorTemplate: "black"
    property int colorMode: 0
    // The strip, for the place at which the colour dialog opens.
    property Item strip: fields.item
    // Set for good when the editor first shows its row.
    property bool needed: false

    signal editingStarted()
    signal editingFinished()

    Loader {
        id: fields
        anchors.fill: parent
        active: styleRow.needed
        sourceComponent: Component {
            ColorSlider {
                id: colorStrip
                objectName: "colorStrip"
                colorTemplate: "black"
                colorMode: 0
                // Handed on at every change: a click sets the strip's own mode.
                Component.onCompleted: {
                    colorTemplate = styleRow.colorTemplate
                    colorMode = styleRow.colorMode
                }
                Connections {
                    target: styleRow
                    function onColorTemplateChanged() {
                        colorStrip.colorTemplate = styleRow.colorTemplate
                    }
                    function onColorModeChanged() { colorStrip.colorMode = styleRow.colorMode }
                }
                onEditingStarted: styleRow.editingStarted()
                onEditingFinished: {
                    styleRow.colorMode = colorStrip.colorMode
                    styleRow.editingFinished()
                }
            }
        }
    }
}
