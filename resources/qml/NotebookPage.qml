import QtQuick 2.0
import com.solvenar.DataProvider 1.0

// One notebook page: one editor per control code of the page, of the kind of the page's group.
Item {
    id: pageItem

    property alias spacing: column.spacing
    property int controlId: 0
    property variant model
    property DataProvider dataProvider

    signal itemHeightChanged()

    function repeaterOf(name) {
        switch (name) {
        case "CONTINUITY": return continuityView
        case "THICKNESS": return thicknessView
        case "DASHES": return dashesView
        case "STYLE": return styleView
        case "BASRELIEF": return basreliefView
        case "MASK": return maskView
        case "COLOR": return colorView
        case "PROPERTIES": return propertiesView
        }
        return null
    }

    function installModel() {
        var shown = repeaterOf(state)
        if (shown === null)
            return
        var all = [continuityView, thicknessView, dashesView, styleView, basreliefView, maskView,
                   colorView, propertiesView]
        for (var i = 0; i < all.length; ++i)
            all[i].model = all[i] === shown ? pageItem.model : 0
    }

    function getItemsHeight() {
        switch (state) {
        case "CONTINUITY":
        case "THICKNESS":
        case "DASHES":
        case "STYLE":
        case "BASRELIEF":
        case "MASK":
            return repeaterOf(state).getItemsHeight()
        case "PROPERTIES":
        case "COLOR":
            return repeaterOf(state).height
        }
        return 0
    }

    function editorWidth() {
        return content.width - content.anchors.leftMargin - content.anchors.rightMargin
    }

    onModelChanged: installModel()
    onStateChanged: installModel()

    Column {
        id: column
        anchors.fill: parent
        anchors.margins: 10

        Repeater {
            id: continuityView
            visible: false
            function getItemsHeight() { return sumHeights(continuityView) }
            delegate: ContinuityControl {
                dataProvider: pageItem.dataProvider
                codeControl: model.codeControl
                width: pageItem.editorWidth()
                onEditingStarted: dataProvider.editStarted()
                onEditingFinished: dataProvider.editFinished()
                onItemHeightChanged: pageItem.itemHeightChanged()
            }
        }
        Repeater {
            id: thicknessView
            visible: false
            function getItemsHeight() { return sumHeights(thicknessView) }
            delegate: ThicknessControl {
                dataProvider: pageItem.dataProvider
                codeControl: model.codeControl
                width: pageItem.editorWidth()
                onEditingStarted: dataProvider.editStarted()
                onEditingFinished: dataProvider.editFinished()
            }
        }
        Repeater {
            id: dashesView
            visible: false
            function getItemsHeight() { return sumHeights(dashesView) }
            delegate: DashesControl {
                dataProvider: pageItem.dataProvider
                codeControl: model.codeControl
                width: pageItem.editorWidth()
                onEditingStarted: dataProvider.editStarted()
                onEditingFinished: dataProvider.editFinished()
                onItemHeightChanged: pageItem.itemHeightChanged()
            }
        }
        Repeater {
            id: styleView
            visible: false
            function getItemsHeight() { return sumHeights(styleView) }
            delegate: StyleControl {
                dataProvider: pageItem.dataProvider
                codeControl: model.codeControl
                width: pageItem.editorWidth()
                onEditingStarted: dataProvider.editStarted()
                onEditingFinished: dataProvider.editFinished()
                onItemHeightChanged: pageItem.itemHeightChanged()
            }
        }
        Repeater {
            id: basreliefView
            visible: false
            function getItemsHeight() { return sumHeights(basreliefView) }
            delegate: BasreliefControl {
                dataProvider: pageItem.dataProvider
                codeControl: model.codeControl
                width: pageItem.editorWidth()
                onEditingStarted: dataProvider.editStarted()
                onEditingFinished: dataProvider.editFinished()
                onItemHeightChanged: pageItem.itemHeightChanged()
            }
        }
        Repeater {
            id: maskView
            visible: false
            function getItemsHeight() { return sumHeights(maskView) }
            delegate: MaskControl {
                dataProvider: pageItem.dataProvider
                codeControl: model.codeControl
                width: pageItem.editorWidth()
                onEditingStarted: dataProvider.editStarted()
                onEditingFinished: dataProvider.editFinished()
                onItemHeightChanged: pageItem.itemHeightChanged()
            }
        }
        Repeater {
            id: colorView
            visible: false
            function getItemsHeight() { return sumHeights(colorView) }
            delegate: ColorControl {
                dataProvider: pageItem.dataProvider
                codeControl: model.codeControl
                width: pageItem.editorWidth()
                height: getDelegateHeight()
                onEditingStarted: dataProvider.editStarted()
                onEditingFinished: dataProvider.editFinished()
            }
        }
        Repeater {
            id: propertiesView
            visible: false
            delegate: PropertiesControl {
                dataProvider: pageItem.dataProvider
                codeControl: model.codeControl
                width: pageItem.editorWidth()
                height: getDelegateHeight()
                onEditingStarted: dataProvider.editStarted()
                onEditingFinished: dataProvider.editFinished()
            }
        }
    }

    function sumHeights(repeater) {
        var sum = 0
        for (var i = 0; i < repeater.count; ++i)
            sum += repeater.itemAt(i).height
        return sum
    }

    states: [
        State { name: "CONTINUITY"; PropertyChanges { target: continuityView; visible: true } },
        State { name: "THICKNESS"; PropertyChanges { target: thicknessView; visible: true } },
        State { name: "DASHES"; PropertyChanges { target: dashesView; visible: true } },
        State { name: "STYLE"; PropertyChanges { target: styleView; visible: true } },
        State { name: "BASRELIEF"; PropertyChanges { target: basreliefView; visible: true } },
        State { name: "MASK"; PropertyChanges { target: maskView; visible: true } },
        State { name: "PROPERTIES"; PropertyChanges { target: propertiesView; visible: true } },
        State { name: "COLOR"; PropertyChanges { target: colorView; visible: true } }
    ]
}
