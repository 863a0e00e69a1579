import QtQuick 2.0
import QtTest 1.2
import "qrc:/qml/resources/qml"

// A host with the ids the dock's root declares: the root, the shared drop-down that reports the
// pick and every close, and its list.
Item {
    id: groupPanel
    width: 400
    height: 300

    Item {
        id: dropDown
        visible: false
        signal chosedItem(int index)
        signal closed()
        ListView {
            id: dropDownListView
            anchors.fill: parent
            delegate: Item { width: 40; height: 20 }
        }
    }

    ListModel {
        id: fiveIcons
        ListElement { icon: "images/spin_plus_n.png"; itemId: 11 }
        ListElement { icon: "images/spin_plus_h.png"; itemId: 12 }
        ListElement { icon: "images/spin_plus_p.png"; itemId: 13 }
        ListElement { icon: "images/spin_minus_n.png"; itemId: 14 }
        ListElement { icon: "images/spin_minus_h.png"; itemId: 15 }
    }
    ListModel {
        id: twoIcons
        ListElement { icon: "images/edit_l.png"; itemId: 7 }
        ListElement { icon: "images/edit_r.png"; itemId: 8 }
    }
    ListModel { id: noIcons }

    Component {
        id: comboComponent
        ItemsListBox {
            x: 100
            y: 150
            property int clicks: 0
            property var seen: []
            onComboClicked: {
                clicks += 1
                seen.push([selectedIndex, itemId])
            }
        }
    }

    TestCase {
        name: "ItemsListBox"
        when: windowShown

        function make(properties) {
            var combo = createTemporaryObject(comboComponent, groupPanel, properties || {})
            verify(combo !== null)
            return combo
        }
        // What the dock's root does when its list closes.
        function close(picked) {
            dropDown.visible = false
            if (picked === undefined)
                dropDown.closed()
        }
        function init() {
            close()
            dropDownListView.model = null
        }

        function test_opens_the_shared_list_over_itself() {
            var combo = make({ model: fiveIcons })
            mouseClick(combo, 20, 10)
            verify(dropDown.visible)
            compare(dropDown.opacity, 1)
            compare(dropDown.height, 100)
            compare(dropDown.width, combo.width)
            compare(dropDown.x, 100)
            compare(dropDown.y, 150 - 40)
            compare(dropDownListView.model, fiveIcons)
            verify(dropDownListView.activeFocus)
            verify(combo.activeConnections)
        }

        function test_pick_sets_index_and_item_id_then_signals_once_data() {
            return [
                { tag: "another entry", pick: 3, index: 3, itemId: 14 },
                { tag: "the current entry", pick: 1, index: 1, itemId: 12 },
            ]
        }
        function test_pick_sets_index_and_item_id_then_signals_once(data) {
            var combo = make({ model: fiveIcons, selectedIndex: 1 })
            compare(combo.itemId, 12)
            mouseClick(combo, 20, 10)
            dropDown.chosedItem(data.pick)
            close(true)
            compare(combo.clicks, 1)
            compare(combo.seen, [[data.index, data.itemId]])
            compare(String(findChild(combo, "chosenItemImage").source),
                    "qrc:/qml/resources/qml/" + fiveIcons.get(data.index).icon)
            verify(!combo.activeConnections)
        }

        function test_only_the_current_opener_takes_a_pick_data() {
            return [
                { tag: "closed without a pick", reportClose: true },
                { tag: "no close reported", reportClose: false },
            ]
        }
        function test_only_the_current_opener_takes_a_pick(data) {
            var first = make({ model: fiveIcons, selectedIndex: 0 })
            var second = make({ model: twoIcons, x: 200, selectedIndex: 0 })
            mouseClick(first, 20, 10)
            if (data.reportClose)
                close()
            mouseClick(second, 20, 10)
            dropDown.chosedItem(1)
            compare(first.clicks, 0)
            compare(first.selectedIndex, 0)
            compare(second.clicks, 1)
            compare(second.itemId, 8)
        }

        function test_model_change_rereads_the_entry() {
            var combo = make()
            compare(combo.itemId, -1)
            combo.selectedIndex = 1
            combo.model = fiveIcons
            compare(combo.itemId, 12)
            combo.model = twoIcons
            compare(combo.itemId, 8)
        }

        function test_empty_model_and_bad_index_change_nothing() {
            var combo = make({ model: twoIcons, selectedIndex: 1 })
            mouseClick(combo, 20, 10)
            dropDown.chosedItem(9)
            compare(combo.clicks, 0)
            compare(combo.selectedIndex, 1)
            close()
            combo.selectedIndex = 5
            compare(combo.itemId, 8)
            combo.selectedIndex = -1
            compare(combo.itemId, 8)
            combo.model = noIcons
            compare(combo.itemId, 8)
            mouseClick(combo, 20, 10)
            verify(!dropDown.visible)
            verify(!combo.activeConnections)
            dropDown.chosedItem(0)
            compare(combo.clicks, 0)
        }
    }
}
