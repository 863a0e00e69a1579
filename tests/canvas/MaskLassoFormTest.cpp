// The mask lasso's options form beside a shown canvas, fed by the hub's tool and selection
// notifications as a host would connect them.
#include "InputFixture.h"

#include "canvas/MaskLassoForm.h"
#include "canvas/MaskLassoToolData.h"
#include "strokes/StrokesGroupData.h"

#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

namespace {

// Reads through a fresh settings object, which Qt keeps in step with others on the same location
// in this process. A missing key gives -1, so "nothing stored" stays distinct from a real mode
// such as 1 or 2.
int storedLassoMode()
{
    return QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"))
        .value(QStringLiteral("mask_lasso_tool_mode"), -1)
        .toInt();
}

// The base class owns the canvas and is built first and destroyed last, so the raw canvas pointer
// handed to the form outlives the form.
struct LassoOptions : InputCanvas
{
    LassoOptions()
    {
        QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config")).clear();
        vEnvironment *hub = vEnvironment::instance();
        links << QObject::connect(hub, &vEnvironment::toolSelected, &form,
                                  &MaskLassoForm::_tool_selected);
        links << QObject::connect(hub, &vEnvironment::selectionChangedDetails, &form,
                                  &MaskLassoForm::_selection_changed);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    ~LassoOptions()
    {
        // The hub is a process-wide singleton that goes on emitting in later tests, so the links
        // made by the constructor are cut here before the form is destroyed.
        for (const QMetaObject::Connection &c : qAsConst(links))
            QObject::disconnect(c);
        QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config")).clear();
    }
    QPushButton *button(const char *name)
    {
        return form.findChild<QPushButton *>(QLatin1String(name));
    }
    // The mesh's mask map, one colour, so that its corner reads opaque or not.
    static void paintMask(const vxGraphics &mesh, QRgb corner)
    {
        // The map is written straight into the group's field, with no undo step. 0xFF000000 gives
        // a corner of alpha 255, 0x20000000 one of alpha 32.
        QImage map(8, 8, QImage::Format_ARGB32);
        map.fill(corner);
        StrokesGroupData::fromHandle(mesh)->maskMap = map;
    }

    MaskLassoForm form{canvas.get()};
    QList<QMetaObject::Connection> links;
};

} // namespace

TEST(MaskLassoForm, TheModeButtonSetsTheLassosModeOnlyWhileTheLassoIsActive)
{
    LassoOptions scene;
    QPushButton *mode = scene.button("maskMode");
    ASSERT_NE(mode, nullptr);
    scene.canvas->setToolByType(AbstractToolData::LassoMaskTool);
    MaskLassoToolData *lasso = MaskLassoToolData::of(scene.canvas->activeTool());
    ASSERT_NE(lasso, nullptr);
    EXPECT_EQ(scene.form.heldLasso(), scene.canvas->activeTool());

    // The two clicks walk the mode from 1 to 2. The tool's setting and the stored value are
    // checked after each, since either could change without the other.
    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_TRUE(mode->isChecked());
    EXPECT_EQ(lasso->modeSetting(), 1);
    EXPECT_EQ(storedLassoMode(), 1);
    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_EQ(lasso->modeSetting(), 2);
    EXPECT_EQ(storedLassoMode(), 2);

    // Another tool: the form lets go of the lasso and the button stores nothing.
    scene.canvas->setToolByType(AbstractToolData::SelectionTool);
    // The third click comes with no lasso held, so the stored 2 from the click before must survive
    // it.
    EXPECT_FALSE(scene.form.heldLasso());
    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_EQ(storedLassoMode(), 2);
}

TEST(MaskLassoForm, TheInvertButtonShowsTheSelectedFormsMaskAndAsksForTheInversion)
{
    LassoOptions scene;
    QPushButton *solid = scene.button("solidMask");
    ASSERT_NE(solid, nullptr);
    const vxGraphics mesh = scene.addMesh(QRectF(20, 20, 80, 60));
    // The mesh's first child is its template, which lets the second row select a part of the form
    // instead of the form itself.
    const vxGraphics templ = groupOf(mesh)->childList().first();
    const vxGraphics other = scene.addMesh(QRectF(110, 20, 60, 60));
    scene.paintMask(mesh, 0xFF000000u);
    scene.paintMask(other, 0x20000000u);
    struct Case
    {
        const char *what;
        vxGraphics selected;
        bool before;
        bool expected;
    };
    // In the first three rows the starting state is the opposite of the expected one, so a handler
    // that did nothing would fail them.
    const Case cases[] = {
        {"form with an opaque corner", mesh, false, true},
        {"its template stands for the form", templ, false, true},
        {"form with a clear corner", other, true, false},
        // Nothing selected: the state stays.
        {"nothing", vxGraphics(), true, true},
    };
    for (const Case &c : cases) {
        solid->setChecked(c.before);
        scene.canvas->unselectAll(false);
        // A null handle tests false. That row calls the slot directly with an empty selection
        // instead of selecting an object.
        if (c.selected)
            scene.canvas->setSelected(c.selected, true, true);
        else
            scene.form._selection_changed(vxGraphics(), true);
        EXPECT_EQ(solid->isChecked(), c.expected) << c.what;
    }
    // The spy is created after the loop, so its count of 1 comes from the click alone and not from
    // the state changes above.
    QSignalSpy inversions(vEnvironment::instance(), SIGNAL(inverseMaskRequest()));
    QTest::mouseClick(solid, Qt::LeftButton);
    EXPECT_EQ(inversions.size(), 1);
}
