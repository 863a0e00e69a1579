import QtQuick 2.0
import QtQuick.Window 2.15
import com.solvenar.ModelItem 1.0
import com.solvenar.DataServer 1.0

// The caption of a section or free-mesh row, renamed in place: an edit request of the row's model
// item opens the input with the whole text selected; Enter or a loss of focus writes the text,
// Escape puts the old one back.
Item {
    id: captionEdit
    objectName: "captionEdit"
    width: 200
    height: 40
    state: "NORMAL"

    property ModelItem modelItem
    // The room the row leaves for the caption: a long caption is elided, never widens the row.
    property real maxWidth: 96

    function loadCaption() {
        var text = modelItem ? modelItem.caption() : ""
        textInput.text = text
        captionPreview.text = text
    }

    // The list's key handler gets the keyboard back, so that the arrow keys go on working after
    // a rename. The list is this file's creator; alone (in a test host) there is none.
    function returnFocus() {
        if (typeof layerPanel !== "undefined" && layerPanel)
            layerPanel.forceActiveFocus()
    }

    // Writes only into the installed document: a row of a replaced document may still lose its
    // focus, and with it write, while it goes.
    function writeCaption(text) {
        if (!modelItem || !dataServer.containsItem(modelItem))
            return
        modelItem.setCaption(text)
        captionPreview.text = modelItem.caption()
    }

    onModelItemChanged: loadCaption()

    // An editor taken away while editing still ends the edit, or the canvas keys stay quiet.
    Component.onDestruction: {
        if (editing)
            dataServer.doAction(DataServer.EditingFinished)
    }

    // Whether this editor told the server that a text edit is under way: only the editor that
    // started one ends it, so a row made or reset meanwhile leaves another row's edit alone.
    property bool editing: false

    onStateChanged: {
        if (state === "EDIT") {
            activationTimer.start()
            editing = true
            dataServer.doAction(DataServer.EditingStarted)
        } else {
            activationTimer.stop()
            if (editing) {
                editing = false
                dataServer.doAction(DataServer.EditingFinished)
                returnFocus()
            }
        }
        loadCaption()
    }

    Connections {
        target: captionEdit.modelItem
        ignoreUnknownSignals: true
        function onSelectedChanged() {
            captionPreview.color = captionEdit.modelItem.isSelected() ? "#30343a" : "#dcdfe9"
            captionEdit.state = "NORMAL"
        }
        // A caption written elsewhere (the other editor of the row, an undo) shows at once.
        function onPreviewChanged() {
            if (captionEdit.state === "NORMAL")
                captionEdit.loadCaption()
        }
        // Every row holds the controls of all kinds and shows one: only the editor on show takes
        // the request, or a hidden one would also start an edit and never end it.
        function onEditCaptionRequest() {
            if (captionEdit.state === "NORMAL" && captionEdit.visible)
                captionEdit.state = "EDIT"
        }
    }

    Timer {
        id: activationTimer
        objectName: "activationTimer"
        interval: 200
        repeat: false
        running: false
        onTriggered: {
            // The click that starts a rename lands in a panel that may have the keyboard already;
            // the window manager then hands the keyboard to the main window, whose shortcuts
            // (Ctrl+A: select all objects) take the keys meant for the caption.
            if (captionEdit.Window.window)
                captionEdit.Window.window.requestActivate()
            textInput.forceActiveFocus()
            textInput.selectAll()
        }
    }

    Timer {
        id: updateWidthTimer
        objectName: "updateWidthTimer"
        interval: 10
        repeat: false
        running: false
        onTriggered: {
            var w = Math.min(editRect.width, captionEdit.maxWidth)
            captionEdit.width = w
            captionPreview.width = w
        }
    }

    Row {
        id: row
        objectName: "row"
        anchors.fill: parent
        spacing: 4

        Text {
            id: captionPreview
            objectName: "captionPreview"
            height: 20
            width: captionEdit.maxWidth
            color: "#dcdfe9"
            font.pixelSize: 12
            elide: Text.ElideMiddle
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 2
        }

        TextInput {
            id: textInput
            objectName: "textInput"
            height: 20
            color: "black"
            font.pixelSize: 12
            selectByMouse: true
            selectionColor: "lightgray"
            selectedTextColor: "black"
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 2
            enabled: false
            visible: false
            focus: false

            property bool textChaged: false

            onTextChanged: {
                updateWidthTimer.start()
                textChaged = true
            }

            onAccepted: {
                captionEdit.writeCaption(text)
                captionEdit.state = "NORMAL"
            }

            onActiveFocusChanged: {
                if (!activeFocus && textChaged && captionEdit.state === "EDIT")
                    captionEdit.writeCaption(text)
                textChaged = false
            }

            // Escape is passed on unaccepted: the list clears the selection with it.
            Keys.onPressed: {
                if (event.key === Qt.Key_Escape) {
                    text = captionPreview.text
                    captionEdit.state = "NORMAL"
                }
            }

            Rectangle {
                id: editRect
                objectName: "editRect"
                color: "transparent"
                border.width: 2
                border.color: "blue"
                radius: 4
                opacity: 0.5
                smooth: true
                anchors.fill: parent
                anchors.leftMargin: -3
                anchors.rightMargin: -4
                anchors.topMargin: -3
                anchors.bottomMargin: 3
            }
        }
    }

    states: [
        State {
            name: "NORMAL"
            PropertyChanges { target: textInput; enabled: false; visible: false; focus: false }
            PropertyChanges { target: captionPreview; visible: true }
        },
        State {
            name: "EDIT"
            PropertyChanges { target: textInput; enabled: true; visible: true; focus: true }
            PropertyChanges { target: captionPreview; visible: false }
        }
    ]
}
