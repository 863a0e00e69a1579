// The wrinkle editor shown on its own, following the curve picks and selection changes that the
// hub announces.
#include "panels/WrincklesWidget.h"

#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/vEnvironment.h"

#include <QComboBox>
#include <QFrame>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(WrincklesWidget, TheEditingAreaIsOpenOnlyForAPickedWrinkleCurve)
{
    WrincklesWidget editor;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    auto *area = editor.findChild<QFrame *>(QStringLiteral("editArea"));
    ASSERT_NE(area, nullptr);
    const QList<QWidget *> named = {
        editor.findChild<QComboBox *>(QStringLiteral("sideBox")),
        editor.findChild<QToolButton *>(QStringLiteral("switchOn")),
        editor.findChild<QSlider *>(QStringLiteral("tailSlider")),
        editor.findChild<QSlider *>(QStringLiteral("bendSlider")),
    };
    ASSERT_FALSE(named.contains(nullptr));
    const auto open = [&] {
        bool enabled = true;
        for (QWidget *w : named)
            enabled = enabled && w->isEnabled();
        return area->isVisible() && enabled;
    };
    const auto closed = [&] {
        bool disabled = true;
        for (QWidget *w : named)
            disabled = disabled && !w->isEnabled();
        return !area->isVisible() && disabled;
    };
    EXPECT_TRUE(closed());

    const vxGraphics mesh = FreeMeshData::create();
    const vxGraphics wrinkle =
        CurveData::fromLine(QLineF(0, 0, 10, 10), Qt::green, Qt::transparent);
    FreeMeshData::fromHandle(mesh)->addWrinkle(wrinkle);
    const vxGraphics other = FreeMeshData::create();
    const vxGraphics plain = CurveData::fromLine(QLineF(0, 0, 5, 0), Qt::black, Qt::transparent);
    // A curve of a form that is not among its wrinkles: one taken out of the list keeps its
    // parent.
    FreeMeshData::fromHandle(other)->addWrinkle(plain);
    FreeMeshData::fromHandle(other)->wrinkles.clear();
    const vxGraphics loose = CurveData::fromLine(QLineF(0, 0, 5, 5), Qt::black, Qt::transparent);

    vEnvironment *hub = vEnvironment::instance();
    // A curve outside any form, and a form's curve that is not a wrinkle, open nothing.
    emit hub->curveSelected(loose);
    EXPECT_TRUE(closed());
    EXPECT_FALSE(editor.mesh());
    emit hub->curveSelected(plain);
    EXPECT_TRUE(closed());
    EXPECT_EQ(editor.mesh(), other);

    emit hub->curveSelected(wrinkle);
    EXPECT_TRUE(open());
    EXPECT_EQ(editor.mesh(), mesh);
    EXPECT_EQ(editor.curve(), wrinkle);
    // A null pick leaves the curve.
    emit hub->curveSelected(vxGraphics());
    EXPECT_TRUE(open());

    emit hub->selectionChanged();
    EXPECT_TRUE(closed());
    EXPECT_FALSE(editor.curve());
    for (const vxGraphics &o : {mesh, other, plain, loose})
        o->dispose();
}
