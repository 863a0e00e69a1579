/*
 * Loads each shared QML widget file into a shown window and expects no QML warnings while it is
 * created and runs for a moment. The fixture hosts an empty panel and drops the warnings gathered
 * until then. The parameterised test first builds a host object and a context with the names a
 * widget expects, then creates the widget under the panel's root item and reads the warnings. A
 * separate test leaves those names out and presses Enter in a spin edit, where exactly one warning
 * is expected.
 */
#include "DockView.h"
#include "QmlWarnings.h"

#include "model/vEnvironment.h"
#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataProvider.h"
#include "qmlbridge/vDataServer.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <memory>

using namespace bridgetest;

namespace {

class WidgetFiles : public ::testing::TestWithParam<const char *>
{
protected:
    // Reads no GetParam(), so the plain TEST_F below can use this parameterised fixture too.
    void SetUp() override
    {
        QmlWarnings::take();
        hostQmlPanel(view, &server, 1, QUrl(QStringLiteral("qrc:/qml/resources/qml/Empty.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.resize(300, 200);
        view.show();
        // Items are rendered only once the window is exposed, so faults raised while painting
        // would not show without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // A child of the panel's root item, created in the panel's context.
    std::unique_ptr<QObject> create(QQmlComponent &component, QQmlContext *context)
    {
        // A failed creation gives null; the cast below then gives null as well, and the caller's
        // assertion reports it.
        std::unique_ptr<QObject> object(component.create(context));
        // A plain QtObject, such as the one made for Global.js, is no item and is skipped. The
        // parent item is only the visual parent, so the returned pointer stays the owner.
        if (auto *item = qobject_cast<QQuickItem *>(object.get()))
            item->setParentItem(view.rootObject());
        return object;
    }

    QmlWarnings warnings;
    vDataServer server;
    // Declared last and so destroyed first, while the server handed to its panel still exists.
    QtQuick2ApplicationViewer view;
};

TEST_P(WidgetFiles, LoadsAndRunsWithoutWarnings)
{
    QQmlComponent hostComponent(view.engine());
    hostComponent.setData(dockHostQml, QUrl(QStringLiteral("qrc:/qml/resources/qml/Host.qml")));
    const std::unique_ptr<QObject> host = create(hostComponent, view.rootContext());
    ASSERT_TRUE(host) << hostComponent.errorString().toStdString();

    // A child context keeps these names out of the root context. It is declared before the widget,
    // so it outlives the bindings that look names up in it.
    QQmlContext context(view.rootContext());
    context.setContextProperty(QStringLiteral("dataProvider"), server.getDataProvider(7));
    context.setContextProperty(QStringLiteral("groupPanel"), host.get());
    context.setContextProperty(QStringLiteral("dropDown"), host->property("dropDown"));
    context.setContextProperty(QStringLiteral("dropDownListView"),
                               host->property("dropDownListView"));

    const QString name = QString::fromLatin1(GetParam());
    QQmlComponent component(view.engine());
    // A script cannot be instantiated as a component, so a small object imports it and binds to
    // one of its properties. The made-up URL lies in the same folder, which lets the relative
    // import find Global.js.
    if (name.endsWith(QLatin1String(".js"))) {
        component.setData("import QtQuick 2.0\nimport \"Global.js\" as Global\n"
                          "QtObject { property bool flag: Global.controlEditModeChanged }",
                          QUrl(QStringLiteral("qrc:/qml/resources/qml/GlobalUser.qml")));
    } else {
        component.loadUrl(QUrl(QStringLiteral("qrc:/qml/resources/qml/") + name));
    }
    ASSERT_EQ(component.status(), QQmlComponent::Ready) << component.errorString().toStdString();
    const std::unique_ptr<QObject> widget = create(component, &context);
    ASSERT_TRUE(widget) << component.errorString().toStdString();
    // Let images load and canvases paint: their faults arrive as warnings too.
    QTest::qWait(100);
    EXPECT_EQ(QmlWarnings::take(), QStringList()) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    SharedWidgets, WidgetFiles,
    ::testing::Values("ActionButton.qml", "Balloon.qml", "ButtonApply.qml", "CheckBox.qml",
                      "Global.js", "ItemsListBox.qml", "SliderButton.qml", "SpinEdit.qml",
                      "Spinner.qml", "ToolTip.qml"),
    [](const ::testing::TestParamInfo<const char *> &info) {
        // Test names may hold only letters, digits and underscores, so "SpinEdit.qml" becomes
        // "SpinEdit".
        return QString::fromLatin1(info.param).section(QLatin1Char('.'), 0, 0).toStdString();
    });

// A spin edit placed where no provider is declared: Enter reports the missing name and the field
// still ends its edit.
TEST_F(WidgetFiles, SpinEditWithoutProviderWarnsOnEnter)
{
    QQmlComponent component(view.engine(),
                            QUrl(QStringLiteral("qrc:/qml/resources/qml/SpinEdit.qml")));
    const std::unique_ptr<QObject> spin = create(component, view.rootContext());
    ASSERT_TRUE(spin) << component.errorString().toStdString();
    spin->setProperty("value", 4);
    auto *field = spin->findChild<QQuickItem *>(QStringLiteral("textInput"));
    ASSERT_TRUE(field);
    view.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    field->forceActiveFocus();
    ASSERT_TRUE(field->hasActiveFocus());
    EXPECT_TRUE(vEnvironment::instance()->panelEditing());
    // Straight to the field: another test's window on the shared display may be the active one.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent returns after the field has handled the key, so the warnings can be read at once.
    QCoreApplication::sendEvent(field, &enter);
    const QStringList reported = QmlWarnings::take();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.first().contains(QLatin1String("dataProvider")))
        << reported.first().toStdString();
    EXPECT_FALSE(field->hasActiveFocus());
    EXPECT_FALSE(vEnvironment::instance()->panelEditing());
    // The edit ended without changing the value set above.
    EXPECT_EQ(spin->property("value").toDouble(), 4.0);
}

} // namespace
