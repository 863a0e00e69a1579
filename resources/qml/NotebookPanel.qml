import QtQuick 2.1
import QtQuick.Controls 1.0
import QtQuick.Controls.Styles 1.1
import com.solvenar.DataProvider 1.0

// The controls of one property group cut into pages of as many controls as the view holds, one
// page shown at a time, paged with arrows and dots.
Item {
    id: notebookPanel

    property DataProvider dataProvider
    property var control_codes: []
    property int delegateHeight: getDelegateHeight()
    property int itemsOnPage: -1
    property int templatesViewHeight: 0
    property int pagesCount: 0

    signal itemsHeightChanged(int itemsHeight)

    function isPropertiesGroup() {
        return dataProvider !== null && dataProvider.controlId === DataProvider.PropertiesControl
    }

    function getDelegateHeight() {
        if (!isPropertiesGroup())
            return 32
        if (pagesCount === 1)
            return templatesViewHeight - pagesNavigatorContainer.height
        return templatesViewHeight - 16 - pagesNavigatorContainer.height
    }

    function getPagesModel() {
        pagesModel.clear()
        pagesCount = 0
        templatesViewHeight = pagesView.height
        if (templatesViewHeight === 0)
            return 0
        delegateHeight = getDelegateHeight()
        control_codes = []
        if (delegateHeight <= 0)
            return 0
        itemsOnPage = (templatesViewHeight - 16) / delegateHeight
        if (itemsOnPage <= 0)
            return 0
        var codes = []
        var count = dataProvider ? dataProvider.controlsCount : 0
        for (var i = 0; i < count; ++i)
            codes.push(dataProvider.controlCodeAt(i))
        control_codes = codes
        pagesCount = Math.ceil(codes.length / itemsOnPage)
        for (var p = 0; p < pagesCount; ++p)
            pagesModel.append({ "pageNum": p })
        return pagesModel
    }

    function updateModels() {
        pagesView.model = getPagesModel()
        pagesNavigator.model = pagesCount === 1 ? 0 : pagesCount
    }

    function notifyPageChanged(currentIndex) {
        if (!isPropertiesGroup())
            return
        if (currentIndex >= 0 && currentIndex < control_codes.length)
            dataProvider.notifyPropertiesControlSelected(control_codes[currentIndex])
        else
            dataProvider.notifyPropertiesControlSelected(0)
    }

    function notifyShownPage() {
        notifyPageChanged(pagesView.count > 0 ? pagesView.currentIndex : -1)
    }

    ListModel {
        id: pagesModel
    }

    Timer {
        id: updateModelsTimer
        objectName: "updateModelsTimer"
        interval: 200
        repeat: false
        running: false
        triggeredOnStart: false
        onTriggered: updateModels()
    }

    Connections {
        target: dataProvider
        function onDataChanged() {
            updateModels()
            // The section sizes this view in its own handler of the same signal, which may run
            // after this one: controls that found no room yet get their pages once it has.
            if (pagesCount === 0 && dataProvider.controlsCount > 0)
                updateModelsTimer.restart()
        }
    }

    Rectangle {
        id: viewContainer
        anchors.fill: parent
        color: "transparent"
        clip: true
        focus: false

        ListView {
            id: pagesView
            objectName: "pagesView"
            anchors.fill: parent
            anchors.leftMargin: 0
            anchors.rightMargin: 0
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: 400
            interactive: false
            keyNavigationWraps: false
            activeFocusOnTab: false
            focus: false

            onHeightChanged: updateModelsTimer.restart()
            onModelChanged: {
                currentIndex = 0
                notifyShownPage()
            }
            onCountChanged: notifyShownPage()
            onCurrentIndexChanged: {
                pagesNavigatorContainer.updatePosition()
                notifyShownPage()
            }

            delegate: Item {
                id: container
                property int pageNum: model.pageNum
                activeFocusOnTab: true
                width: viewContainer.width - 8

                Column {
                    id: content
                    anchors.fill: parent
                    anchors.margins: 6
                    antialiasing: true

                    NotebookPage {
                        id: notebookPage
                        model: getPageModel(container.pageNum)
                        state: dataProvider ? dataProvider.pageState : ""
                        controlId: dataProvider ? dataProvider.controlId : 0
                        dataProvider: notebookPanel.dataProvider

                        function getPageModel(page_num) {
                            var count = notebookPanel.control_codes.length
                            var first = page_num * notebookPanel.itemsOnPage
                            var last = Math.min(first + notebookPanel.itemsOnPage, count)
                            pageModel.clear()
                            for (var i = first; i < last; ++i)
                                pageModel.append({ "codeControl": notebookPanel.control_codes[i] })
                            return pageModel
                        }

                        ListModel {
                            id: pageModel
                        }

                        onItemHeightChanged: {
                            notebookPanel.itemsHeightChanged(notebookPage.getItemsHeight()
                                                             + pagesNavigatorContainer.height + 32)
                            pagesView.height = notebookPage.getItemsHeight()
                            updateModelsTimer.stop()
                        }
                    }
                }
            }

            Rectangle {
                id: scrollRight
                objectName: "scrollRight"
                width: 34
                x: 234
                radius: 10
                color: "transparent"
                opacity: 0
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.right: parent.right
                anchors.topMargin: 8
                anchors.bottomMargin: 32
                anchors.rightMargin: -16

                Canvas {
                    id: canvasRight
                    width: 10
                    height: 50
                    anchors.left: parent.left
                    anchors.leftMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    onPaint: {
                        var ctx = getContext("2d")
                        ctx.save()
                        ctx.clearRect(0, 0, width, height)
                        ctx.fillStyle = "#FFFFFFFF"
                        ctx.lineWidth = "2.5"
                        ctx.beginPath()
                        ctx.moveTo(0, 0)
                        ctx.lineTo(width - 1, height / 2)
                        ctx.lineTo(0, height - 1)
                        ctx.lineTo(0, 0)
                        ctx.closePath()
                        ctx.fill()
                        ctx.restore()
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    preventStealing: true
                    function pageCount() { return pagesView.count }
                    onEntered: {
                        if (pagesView.currentIndex < pageCount() - 1)
                            scrollRight.state = "HOVERED"
                    }
                    onExited: {
                        if (scrollRight.opacity > 0)
                            scrollRight.state = ""
                    }
                    onPressed: {
                        if (scrollRight.state === "HOVERED")
                            scrollRight.state = "PRESSED"
                    }
                    onReleased: {
                        if (scrollRight.state === "PRESSED")
                            scrollRight.state = "HOVERED"
                    }
                    onClicked: {
                        var n = pageCount()
                        if (pagesView.currentIndex < n - 1) {
                            pagesView.currentIndex += 1
                            if (pagesView.currentIndex === n - 1)
                                scrollRight.state = ""
                        }
                    }
                }

                states: [
                    State {
                        name: "PRESSED"
                        PropertyChanges { target: canvasRight; scale: 0.8 }
                        PropertyChanges { target: scrollRight; opacity: 0.2 }
                    },
                    State {
                        name: "HOVERED"
                        PropertyChanges { target: scrollRight; opacity: 0.2 }
                    }
                ]
                transitions: Transition {
                    NumberAnimation { properties: "opacity"; duration: 200; easing.type: Easing.InOutQuad }
                    NumberAnimation { properties: "scale"; duration: 100; easing.type: Easing.InOutQuad }
                }
            }

            Rectangle {
                id: scrollLeft
                objectName: "scrollLeft"
                width: 36
                x: -17
                radius: 10
                color: "transparent"
                opacity: 0
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.topMargin: 8
                anchors.bottomMargin: 32

                Canvas {
                    id: canvasLeft
                    width: 10
                    height: 50
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    onPaint: {
                        var ctx = getContext("2d")
                        ctx.save()
                        ctx.clearRect(0, 0, width, height)
                        ctx.fillStyle = "#FFFFFFFF"
                        ctx.lineWidth = "2.5"
                        ctx.beginPath()
                        ctx.moveTo(width - 1, 0)
                        ctx.lineTo(0, height / 2)
                        ctx.lineTo(width - 1, height - 1)
                        ctx.lineTo(width - 1, 0)
                        ctx.closePath()
                        ctx.fill()
                        ctx.restore()
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    preventStealing: true
                    onEntered: {
                        if (pagesView.currentIndex > 0)
                            scrollLeft.state = "HOVERED"
                    }
                    onExited: {
                        if (scrollLeft.opacity > 0)
                            scrollLeft.state = ""
                    }
                    onPressed: {
                        if (scrollLeft.state === "HOVERED")
                            scrollLeft.state = "PRESSED"
                    }
                    onReleased: {
                        if (scrollLeft.state === "PRESSED")
                            scrollLeft.state = "HOVERED"
                    }
                    onClicked: {
                        if (pagesView.currentIndex > 0) {
                            pagesView.currentIndex -= 1
                            if (pagesView.currentIndex === 0)
                                scrollLeft.state = ""
                        }
                    }
                }

                states: [
                    State {
                        name: "PRESSED"
                        PropertyChanges { target: canvasLeft; scale: 0.8 }
                        PropertyChanges { target: scrollLeft; opacity: 0.2 }
                    },
                    State {
                        name: "HOVERED"
                        PropertyChanges { target: scrollLeft; opacity: 0.2 }
                    }
                ]
                transitions: Transition {
                    NumberAnimation { properties: "opacity"; duration: 200; easing.type: Easing.InOutQuad }
                    NumberAnimation { properties: "scale"; duration: 100; easing.type: Easing.InOutQuad }
                }
            }
        }

        Rectangle {
            id: pagesNavigatorContainer
            objectName: "pagesNavigatorContainer"
            height: 20
            y: 372
            color: "transparent"
            clip: true
            anchors.left: viewContainer.left
            anchors.right: viewContainer.right
            anchors.bottom: viewContainer.bottom
            anchors.leftMargin: 45
            anchors.rightMargin: 45
            anchors.bottomMargin: 0

            function updatePosition() {
                if (pagesNavigator.count === 0)
                    return
                var n = pagesNavigator.model
                var i = pagesView.currentIndex
                var w = pagesNavigatorContainer.width
                var rowWidth = n * 30 - 20
                var x = navigatorRow.x + 30 * i
                if (rowWidth <= w) {
                    rowAnim.stop()
                    navigatorRow.x = w / 2 - rowWidth / 2
                } else if (x <= 30) {
                    slideRow(Math.min(30 - 30 * i, 0))
                } else if (x >= w - 30) {
                    slideRow(Math.min(Math.ceil(w / 30) * 30 - 60 - 30 * i, 0))
                }
            }

            function slideRow(to) {
                rowAnim.stop()
                rowAnim.from = navigatorRow.x
                rowAnim.to = to
                rowAnim.start()
            }

            onWidthChanged: updatePosition()

            NumberAnimation {
                id: rowAnim
                target: navigatorRow
                property: "x"
                to: 0
                duration: 400
                easing.type: Easing.OutQuart
            }

            Row {
                id: navigatorRow
                objectName: "navigatorRow"
                spacing: 20
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.topMargin: 0
                anchors.bottomMargin: 0

                Timer {
                    id: updatePosTimer
                    interval: 300
                    repeat: false
                    onTriggered: {
                        pagesNavigatorContainer.updatePosition()
                        stop()
                    }
                }

                Repeater {
                    id: pagesNavigator
                    objectName: "pagesNavigator"
                    model: 0
                    onModelChanged: {
                        navigatorRow.x = 0
                        updatePosTimer.restart()
                    }
                    delegate: Item {
                        width: 10
                        height: 10
                        Rectangle {
                            id: buttonRect
                            objectName: "pageDot"
                            anchors.centerIn: parent
                            width: mouseArea.hovered ? 6 : 4
                            height: width
                            radius: mouseArea.hovered ? 3 : 2
                            color: pagesView.currentIndex === index ? "lightgray" : "black"

                            MouseArea {
                                id: mouseArea
                                width: 20
                                height: 20
                                anchors.centerIn: parent
                                hoverEnabled: true
                                property bool hovered: false
                                onEntered: hovered = true
                                onExited: hovered = false
                                onClicked: {
                                    pagesView.currentIndex = index
                                    pagesNavigatorContainer.updatePosition()
                                    hovered = false
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
