// The QML forms the program carries but never shows: each loads cleanly in a panel's context, and
// the form that needs a type nobody registers fails to load without bringing anything down. The
// slide switch and the drop-down prototype are driven by mouse in tests/qml.
#include "DockView.h"
#include "QmlWarnings.h"

#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataServer.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <cmath>
#include <memory>

using namespace bridgetest;

namespace {

QUrl formUrl(const QString &name)
{
    return QUrl(QStringLiteral("qrc:/qml/resources/qml/") + name);
}

class UnreachedForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QmlWarnings::take();
        hostQmlPanel(view, &server, 1, QUrl(QStringLiteral("qrc:/qml/resources/qml/Empty.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.resize(800, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // The form as a child of the panel's root item, at its top-left corner.
    QQuickItem *load(const QString &name)
    {
        component = std::make_unique<QQmlComponent>(view.engine(), formUrl(name));
        if (component->status() != QQmlComponent::Ready) {
            ADD_FAILURE() << name.toStdString() << ": " << component->errorString().toStdString();
            return nullptr;
        }
        form.reset(qobject_cast<QQuickItem *>(component->create(view.rootContext())));
        if (!form) {
            ADD_FAILURE() << name.toStdString() << ": " << component->errorString().toStdString();
            return nullptr;
        }
        form->setParentItem(view.rootObject());
        return form.get();
    }

    QQuickItem *item(const char *name) const
    {
        const QList<QQuickItem *> found =
            itemsNamed(form.get(), QLatin1String(name), /*visibleOnly=*/false);
        return found.size() == 1 ? found.first() : nullptr;
    }

    QmlWarnings warnings;
    vDataServer server;
    QtQuick2ApplicationViewer view;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<QQuickItem> form;
};

// ---------------------------------------------------------------------------------------------
// Loading

struct LoadCase
{
    const char *file;
    const char *picture; // object name of an Image that must have loaded, or null
    QSize pictureSize;
};

class UnreachedFormLoads : public UnreachedForms, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(UnreachedFormLoads, WithoutWarnings)
{
    const LoadCase c = GetParam();
    QQuickItem *root = load(QString::fromLatin1(c.file));
    ASSERT_TRUE(root);
    // Pictures, list delegates and the controls' styles arrive after creation; their faults are
    // warnings too.
    QTest::qWait(200);
    if (c.picture) {
        QQuickItem *picture = item(c.picture);
        ASSERT_TRUE(picture) << c.picture;
        // QQuickImageBase::Ready
        EXPECT_TRUE(waitFor([&] { return picture->property("status").toInt() == 1; }))
            << c.picture << " status " << picture->property("status").toInt();
        EXPECT_EQ(picture->property("sourceSize").toSize(), c.pictureSize) << c.picture;
    }
    EXPECT_EQ(QmlWarnings::take(), QStringList()) << c.file;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, UnreachedFormLoads,
    ::testing::Values(LoadCase{"Test.qml", nullptr, {}},
                      LoadCase{"Tumbler.qml", "imageBack", {74, 38}},
                      LoadCase{"Tumbler.qml", "button", {45, 38}},
                      LoadCase{"ProjectWizard.qml", nullptr, {}},
                      LoadCase{"temp.qml", nullptr, {}},
                      LoadCase{"ProjectImageForm.qml", "image", {100, 100}}),
    [](const ::testing::TestParamInfo<LoadCase> &info) {
        return QString::fromLatin1(info.param.file).section(QLatin1Char('.'), 0, 0).toStdString() +
               (info.param.picture ? "_" + std::string(info.param.picture) : std::string());
    });

TEST_F(UnreachedForms, WizardListsItsFourColours)
{
    ASSERT_TRUE(load(QStringLiteral("ProjectWizard.qml")));
    QQuickItem *list = item("listView1");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("count").toInt(), 4);
    EXPECT_EQ(list->size(), QSizeF(800, 561));
    EXPECT_EQ(QmlWarnings::take(), QStringList());
}

TEST_F(UnreachedForms, ImageFormEditorsTakeTheirSettings)
{
    ASSERT_TRUE(load(QStringLiteral("ProjectImageForm.qml")));
    QQuickItem *resolution = item("resolutionEdit");
    ASSERT_TRUE(resolution);
    EXPECT_EQ(resolution->property("minValue").toDouble(), 72.0);
    EXPECT_EQ(resolution->property("maxValue").toDouble(), 1000.0);
    EXPECT_EQ(resolution->property("incriment").toDouble(), 10.0);
    // Qt's text input reads its mask back with the blank character it fills in ("; " = space).
    EXPECT_EQ(resolution->property("inputMask").toString(), QStringLiteral("xxxx; "));
    QQuickItem *height = item("heightEdit");
    ASSERT_TRUE(height);
    EXPECT_EQ(height->property("prefix").toString(), QStringLiteral("mm"));
    EXPECT_EQ(resolution->mapToScene(QPointF()), QPointF(592 + 86, 8 + 121));
    EXPECT_EQ(QmlWarnings::take(), QStringList());
}

// The form imports a module the program does not register (its QMLGLWidget type is no part of
// the program): creating it fails with an error naming the missing module, and the view goes on
// working.
TEST_F(UnreachedForms, MainFormFailsWithoutItsGLModule)
{
    {
        QQmlComponent main(view.engine(), formUrl(QStringLiteral("main.qml")));
        EXPECT_EQ(main.status(), QQmlComponent::Error);
        const QString errors = main.errorString();
        EXPECT_TRUE(errors.contains(QLatin1String("\"com.solvenar\" is not installed")))
            << errors.toStdString();
        const std::unique_ptr<QObject> object(main.create(view.rootContext()));
        EXPECT_FALSE(object);
    }
    QmlWarnings::take();

    ASSERT_TRUE(load(QStringLiteral("Test.qml")));
    QQuickItem *inner = item("rectangle1");
    ASSERT_TRUE(inner);
    // Centred in its 100 x 62 box (to a whole pixel).
    const QPointF corner = inner->mapToItem(form.get(), QPointF());
    EXPECT_LE(std::abs(corner.x() - 19.5), 0.5);
    EXPECT_EQ(corner.y(), 12.0);
    EXPECT_EQ(QmlWarnings::take(), QStringList());
}

} // namespace
