import QtQuick 2.0
import com.solvenar.ModelItem 1.0

// One flag of a layers row (pinned mask, lock, local mask, fusion of templates): shown only
// while the flag is on, dark on a selected row and light otherwise. It takes no input.
Item {
    id: iconItem
    objectName: "iconItem"
    width: 14
    height: 14
    state: "LOCKED"

    property ModelItem modelItem

    readonly property var flags: [
        { name: "PINNED", dark: "images/soda/icob_pin_d.png", light: "images/soda/icob_pin_l.png" },
        { name: "LOCKED", dark: "images/soda/icob_lock_d.png", light: "images/soda/icob_lock_l.png" },
        { name: "MASKED", dark: "images/soda/icob_mask_d.png", light: "images/soda/icob_mask_l.png" },
        { name: "PAINTING_BY_LEVEL", dark: "images/soda/icob_level_pnt_d.png",
          light: "images/soda/icob_level_pnt_l.png" }
    ]

    function flagOn(name) {
        switch (name) {
        case "PINNED": return modelItem.isPinnedMask()
        case "LOCKED": return modelItem.isLocked()
        case "MASKED": return modelItem.isMaskTransparent()
        case "PAINTING_BY_LEVEL": return modelItem.isFusionOfTemplates()
        }
        return false
    }

    function sourceFor(name) {
        for (var i = 0; i < flags.length; ++i) {
            if (flags[i].name === name)
                return modelItem && modelItem.isSelected() ? flags[i].dark : flags[i].light
        }
        return ""
    }

    function updateVisible() {
        if (!modelItem)
            return
        for (var i = 0; i < flags.length; ++i) {
            if (flags[i].name === state) {
                image.source = modelItem.isSelected() ? flags[i].dark : flags[i].light
                iconItem.visible = flagOn(state)
                return
            }
        }
    }

    onModelItemChanged: updateVisible()

    Image {
        id: image
        objectName: "image"
        anchors.fill: parent
    }

    Connections {
        target: iconItem.modelItem
        ignoreUnknownSignals: true
        function onPreviewChanged() { iconItem.updateVisible() }
        function onSelectedChanged() { iconItem.updateVisible() }
    }

    states: [
        State {
            name: "PINNED"
            PropertyChanges { target: image; source: iconItem.sourceFor("PINNED"); explicit: true }
            PropertyChanges { target: iconItem; width: 14; height: 14 }
        },
        State {
            name: "LOCKED"
            PropertyChanges { target: image; source: iconItem.sourceFor("LOCKED"); explicit: true }
            PropertyChanges { target: iconItem; width: 14; height: 14 }
        },
        State {
            name: "MASKED"
            PropertyChanges { target: image; source: iconItem.sourceFor("MASKED"); explicit: true }
            PropertyChanges { target: iconItem; width: 14; height: 14 }
        },
        State {
            name: "PAINTING_BY_LEVEL"
            PropertyChanges {
                target: image
                source: iconItem.sourceFor("PAINTING_BY_LEVEL")
                explicit: true
            }
            PropertyChanges { target: iconItem; width: 14; height: 14 }
        }
    ]
}
