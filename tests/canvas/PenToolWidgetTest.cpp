// The pencil's options form beside a shown canvas: what its colour dialog and averaging box give
// the active pencil, and what a selected template shows in the box.
#include "InputFixture.h"

#include "canvas/PenToolWidget.h"
#include "canvas/PencilToolData.h"
#include "templates/FreeStrokesTemplateData.h"

#include <QColorDialog>
#include <QSettings>
#include <QSpinBox>
#include <QToolButton>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace PenToolWidgetTestFile {

namespace {

QSettings toolStore()
{
    return QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
}

struct PenOptions : InputCanvas
{
    PenOptions()
    {
        toolStore().clear();
        canvas->setToolByType(AbstractToolData::PencilTool);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    ~PenOptions() { toolStore().clear(); }

    PencilToolData *pencil() const { return PencilToolData::of(canvas->activeTool()); }
    QSpinBox *box() { return form.findChild<QSpinBox *>(QStringLiteral("averange")); }
    // Types a value into the averaging box as a user does: select all, digits, Enter.
    void typeAveraging(const QString &digits)
    {
        QSpinBox *spin = box();
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, digits);
        QTest::keyClick(spin, Qt::Key_Return);
    }
    // Picks a colour through the form's colour dialog.
    void pickColor(const QColor &value)
    {
        QTest::mouseClick(form.findChild<QToolButton *>(QStringLiteral("colorButton")),
                          Qt::LeftButton);
        auto *dialog = form.findChild<QColorDialog *>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        dialog->setCurrentColor(value);
        dialog->accept();
    }

    PenToolWidget form{canvas.get()};
};

} // namespace

TEST(PenToolWidget, ColourAndAveragingGoToTheActivePencilAndItsStore)
{
    PenOptions scene;
    ASSERT_NE(scene.pencil(), nullptr);
    ASSERT_NE(scene.box(), nullptr);

    scene.typeAveraging(QStringLiteral("7"));
    EXPECT_EQ(scene.pencil()->averaging(), 7);
    EXPECT_EQ(toolStore().value(QStringLiteral("pencil_tool.averanging")).toInt(), 7);

    scene.pickColor(QColor(200, 30, 40));
    EXPECT_EQ(scene.pencil()->color(), QColor(200, 30, 40));
    EXPECT_EQ(scene.form.shownColor(), QColor(200, 30, 40));
    // A pencil made afterwards (the next start) reads both back.
    PencilToolData fresh(nullptr);
    EXPECT_EQ(fresh.color(), QColor(200, 30, 40));
    EXPECT_EQ(fresh.averaging(), 7);

    // With another tool active the options reach no pencil and change no stored value.
    scene.canvas->setToolByType(AbstractToolData::SelectionTool);
    scene.typeAveraging(QStringLiteral("9"));
    scene.pickColor(Qt::blue);
    EXPECT_EQ(toolStore().value(QStringLiteral("pencil_tool.averanging")).toInt(), 7);
    EXPECT_EQ(PencilToolData(nullptr).color(), QColor(200, 30, 40));
    EXPECT_EQ(scene.form.shownColor(), QColor(Qt::blue));

    // A form opened while no pencil is active shows what the next pencil will start with.
    PenToolWidget later(scene.canvas.get());
    EXPECT_EQ(later.findChild<QSpinBox *>(QStringLiteral("averange"))->value(), 7);
    EXPECT_EQ(later.shownColor(), QColor(200, 30, 40));
}

TEST(PenToolWidget, ASelectedFreeCurveTemplateShowsItsAveragingAndThePencilTakesIt)
{
    PenOptions scene;
    scene.typeAveraging(QStringLiteral("3"));
    const vxGraphics freeCurve = FreeCurveStrokesTemplateData::create();
    FreeStrokesTemplateData::setAveraning(freeCurve, 12);
    const vxGraphics linear = LinearStrokesTemplateData::create();
    struct Case
    {
        const char *what;
        vxGraphics object;
        int shown;
    };
    const Case cases[] = {
        {"free-curve template", freeCurve, 12},
        {"another kind keeps the box", linear, 12},
        {"nothing keeps the box", vxGraphics(), 12},
    };
    for (const Case &c : cases) {
        emit vEnvironment::instance()->templateSelected(c.object);
        EXPECT_EQ(scene.box()->value(), c.shown) << c.what;
        // The pencil now matches the template, so its next stroke goes into it.
        EXPECT_EQ(scene.pencil()->averaging(), c.shown) << c.what;
    }
    freeCurve->dispose();
    linear->dispose();
}

} // namespace PenToolWidgetTestFile
