#pragma once

#include "qmlbridge/QtQuick2ApplicationViewer.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <functional>

// What the properties dock tests look for in GroupPanel.qml and do to it.
namespace bridgetest {

// What the properties dock's root gives rows and combo boxes placed outside it: its own item, the
// shared drop-down that reports picks and closes, and the drop-down's list.
inline const char *const dockHostQml = R"(
import QtQuick 2.0
Item {
    width: 300; height: 200
    property alias dropDown: dropDown
    property alias dropDownListView: dropDownListView
    Item {
        id: dropDown
        signal chosedItem(int index)
        signal closed()
        ListView { id: dropDownListView; anchors.fill: parent }
    }
}
)";

inline void collectItems(QQuickItem *item, const QString &name, bool visibleOnly,
                         QList<QQuickItem *> &found)
{
    if (visibleOnly && !item->isVisible())
        return;
    if (item->objectName() == name)
        found << item;
    for (QQuickItem *c : item->childItems())
        collectItems(c, name, visibleOnly, found);
}

// The items of that name in the visual tree (list delegates are no QObject children of the view).
inline QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name,
                                      bool visibleOnly = true)
{
    QList<QQuickItem *> found;
    if (root)
        collectItems(root, name, visibleOnly, found);
    return found;
}

// Waits, turning the event loop, until the condition holds or about three seconds passed: the
// display and the processor are shared with other test programs.
inline bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 60 && !condition(); ++i)
        QTest::qWait(50);
    return condition();
}

// The spin row of the PROPERTIES section with that tool tip.
inline QQuickItem *spinRow(QQuickView &view, const QString &toolTip)
{
    for (QQuickItem *spin : itemsNamed(view.rootObject(), QStringLiteral("spinEdit"))) {
        if (spin->property("toolTipText").toString() == toolTip)
            return spin;
    }
    return nullptr;
}

inline QQuickItem *textField(QQuickItem *spin)
{
    return spin ? spin->findChild<QQuickItem *>(QStringLiteral("textInput")) : nullptr;
}

inline QString shownText(QQuickItem *spin)
{
    QQuickItem *field = textField(spin);
    return field ? field->property("text").toString() : QString();
}

inline QImage grabDock(QQuickView &view, const QString &name)
{
    const QString dir = QStringLiteral(TESSARIN_TEST_ARTIFACTS_DIR "/qml-dock");
    QDir().mkpath(dir);
    const QImage image = view.grabWindow();
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

// The display is shared with other test programs, whose windows take the focus too.
inline bool activateWindow(QWindow &window)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        window.raise();
        window.requestActivate();
        if (QTest::qWaitForWindowActive(&window, 1000))
            return true;
    }
    return false;
}

// Whether a notebook will lay its pages out again (200 ms after its view was resized).
inline bool paginationPending(QQuickView &view)
{
    bool pending = false;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
        for (QObject *t : i->findChildren<QObject *>(QStringLiteral("updateModelsTimer"),
                                                     Qt::FindDirectChildrenOnly))
            pending |= t->property("running").toBool();
        for (QQuickItem *c : i->childItems())
            walk(c);
    };
    walk(view.rootObject());
    return pending;
}

// Lets the panels build for a new selection.
inline void settleDock(QQuickView &view)
{
    QTest::qWait(50);
    waitFor([&view] { return !paginationPending(view); });
    QTest::qWait(50);
}

inline void clickCentre(QQuickView &view, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// Clicks into the row's field and replaces its text by typing, as a user does; false when the
// field does not take the keyboard. Windows of other test programs on the display may take the
// focus away, before the click or while typing: then it is all done again.
inline bool typeIntoRow(QQuickView &view, QQuickItem *spin, const QString &text)
{
    QQuickItem *field = textField(spin);
    if (!field)
        return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!view.isActive() && !activateWindow(view))
            continue;
        clickCentre(view, field);
        if (!waitFor([field] { return field->hasActiveFocus(); }))
            continue;
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        // Cleared first, so that an empty text is typed too.
        QTest::keyClick(&view, Qt::Key_Delete);
        for (const QChar c : text)
            QTest::keyClick(&view, c.toLatin1());
        if (field->hasActiveFocus() && field->property("text").toString() == text)
            return true;
    }
    return false;
}

} // namespace bridgetest
