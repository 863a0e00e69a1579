// The compact transform form shown on its own, following a selection that the test sets and
// announces through the hub as the canvas does.
#include "app/TransformForm.h"

#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Plays the canvas for the form: a case changes `selected`, then emits selectionChanged, and the
// answers below follow from that list.
class ListedSelection : public vCanvasLink
{
public:
    vxGraphics document() const override { return vxGraphics(); }
    vxGraphics model() const override { return vxGraphics(); }
    // On an empty list `value(0)` gives a default-constructed handle, where `first()` would
    // assert.
    vxGraphics firstSelected() const override { return selected.value(0); }
    bool hasSingleSelection() override { return selected.size() == 1; }
    vxGraphics selectionGroup(bool) override { return GraphicsGroupData::create(selected); }

    QVector<vxGraphics> selected;
};

} // namespace

TEST(TransformForm, GroupsFollowTheSelectionCountAndRelativeZeroesThePosition)
{
    // Declared before the form, which gets its address, so the link is destroyed after it.
    ListedSelection link;
    TransformForm form(&link);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto *position = form.findChild<QGroupBox *>(QStringLiteral("positionGroup"));
    auto *align = form.findChild<QGroupBox *>(QStringLiteral("alignGroup"));
    ASSERT_TRUE(position && align);

    QVector<vxGraphics> objects;
    for (int i = 0; i < 3; ++i)
        objects << StrokesGroupData::create();
    // The counts climb to 3 and fall back to 0, so switching off is checked as well as switching
    // on: align comes on at 2 and must go off again at 1.
    const struct
    {
        int selected;
        bool position;
        bool align;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true},
                 {3, true, true},   {1, true, false}, {0, false, false}};
    for (const auto &c : cases) {
        link.selected = objects.mid(0, c.selected);
        emit vEnvironment::instance()->selectionChanged();
        EXPECT_EQ(position->isEnabled(), c.position) << c.selected;
        EXPECT_EQ(align->isEnabled(), c.align) << c.selected;
    }

    // The table ended with nothing selected and the position group disabled; one object enables it
    // again.
    link.selected = objects.mid(0, 1);
    emit vEnvironment::instance()->selectionChanged();
    auto *x = form.findChild<QDoubleSpinBox *>(QStringLiteral("coordX"));
    auto *y = form.findChild<QDoubleSpinBox *>(QStringLiteral("coordY"));
    auto *w = form.findChild<QDoubleSpinBox *>(QStringLiteral("coordW"));
    auto *relative = form.findChild<QCheckBox *>(QStringLiteral("relativeBox"));
    ASSERT_TRUE(x && y && w && relative);
    x->setValue(12.5);
    y->setValue(-40);
    w->setValue(80);
    // Four pixels from the left edge the click lands on the check indicator; the middle of a box
    // stretched wider than its caption can miss its clickable area.
    QTest::mouseClick(relative, Qt::LeftButton, {}, QPoint(4, relative->height() / 2));
    ASSERT_TRUE(relative->isChecked());
    // 12.5 and -40 must both become 0, while the width keeps its 80: only the position is zeroed.
    EXPECT_EQ(x->value(), 0.0);
    EXPECT_EQ(y->value(), 0.0);
    EXPECT_EQ(w->value(), 80.0);
    // Leaving relative coordinates keeps what is typed.
    x->setValue(5);
    QTest::mouseClick(relative, Qt::LeftButton, {}, QPoint(4, relative->height() / 2));
    EXPECT_FALSE(relative->isChecked());
    EXPECT_EQ(x->value(), 5.0);
    for (const vxGraphics &o : objects)
        o->dispose();
}
