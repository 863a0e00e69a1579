// The edge template form in a window of its own, driven by clicks and keys, over a real linear
// template that the test's canvas link reports as selected.
#include "panels/EdgesTmplForm.h"

#include "model/DocumentGuard.h"
#include "model/vEnvironment.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/TreeDisposer.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "SelectionLink.h"

namespace {

// Members are built in declaration order, so link exists when form takes its address, and
// destroyed in reverse, so form goes before link and the two handles.
struct EdgeFormScene
{
    EdgeFormScene() : form(&link)
    {
        // The group alone is registered as a root. The template hangs under it as a child and is
        // not listed a second time.
        disposer.roots << group;
        group.as<GraphicsBaseData>()->appendChild(templ);
        form.resize(320, 160);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // The type defaults to QPushButton, so isChecked() can be called on the result without a cast.
    // findChild gives null when no child of that type has the name.
    template <class T = QPushButton> T *child(const char *name)
    {
        return form.findChild<T *>(QLatin1String(name));
    }
    StrokesTemplateData *t() { return StrokesTemplateData::fromHandle(templ); }
    // The template rendered: no dirty flag left.
    void clean()
    {
        // Clears five flags by hand, so that a flag found set afterwards was raised by the edit
        // under test and not by an earlier step.
        t()->baseDirty = t()->basreliefDirty = t()->continuityDirty = false;
        t()->thicknessDirty = t()->colorDirty = false;
    }
    void select(const vxGraphics &object)
    {
        // An empty handle becomes an empty selection, not a vector holding one empty handle. The
        // form is then told directly, as no hub signal is emitted here.
        link.selected = object ? QVector<vxGraphics>{object} : QVector<vxGraphics>();
        form._validate_controls();
    }

    TreeDisposer disposer; // first: the form goes before the group is taken apart
    SelectionLink link;
    vxGraphics group = StrokesGroupData::create();
    vxGraphics templ = LinearStrokesTemplateData::create();
    EdgesTmplForm form;
};

const char *const sixControls[] = {"edgeButton",  "edgedStrokes", "edgeOrientation",
                                   "edgedDashes", "edgeGlobal",   "multiplierSpin"};

} // namespace

TEST(EdgesTmplForm, WithoutASelectedTemplateItsControlsAreHiddenAndEditsDoNothing)
{
    EdgeFormScene scene;
    // Two cases that must behave alike: nothing selected, and a selected object that is a group
    // and not a template.
    for (const vxGraphics &selection : {vxGraphics(), scene.group}) {
        scene.select(selection);
        for (const char *name : sixControls) {
            QWidget *w = scene.child<QWidget>(name);
            ASSERT_NE(w, nullptr) << name;
            EXPECT_FALSE(w->isVisible()) << name;
            EXPECT_FALSE(w->isEnabled()) << name;
        }
        // Made anew in each round, so the count starts from zero for each selection.
        QSignalSpy renders(vEnvironment::instance(), SIGNAL(startRender()));
        // The slots are invoked by name because the controls are hidden and disabled here, and a
        // disabled button takes no click.
        for (const char *slot : {"on_edgeButton_clicked", "on_edgedStrokes_clicked"})
            QMetaObject::invokeMethod(&scene.form, slot, Q_ARG(bool, true));
        QMetaObject::invokeMethod(&scene.form, "on_multiplierSpin_editingFinished");
        EXPECT_FALSE(scene.t()->is_edge);
        EXPECT_FALSE(scene.t()->edged_strokes);
        EXPECT_TRUE(renders.isEmpty());
    }
    // No canvas at all: the same.
    EdgesTmplForm orphan(nullptr);
    QMetaObject::invokeMethod(&orphan, "on_edgeButton_clicked", Q_ARG(bool, true));
    EXPECT_EQ(orphan.editedTemplate(), vxGraphics());
}

TEST(EdgesTmplForm, ClicksWriteTheTemplateAndRaiseTheirPassFlags)
{
    EdgeFormScene scene;
    // Set before the selection is read, so that the 2.5 typed at the end is a real change.
    scene.t()->edge_mul = 1.0;
    scene.select(scene.templ);
    for (const char *name : sixControls)
        EXPECT_TRUE(scene.child<QWidget>(name)->isVisible()) << name;
    // Orientation follows the edged strokes.
    auto *orientation = scene.child<QComboBox>("edgeOrientation");
    // The box is visible but disabled while edged_strokes is off, yet it already shows the
    // template's stored orientation.
    EXPECT_FALSE(orientation->isEnabled());
    EXPECT_EQ(orientation->currentIndex(), scene.t()->dashes_orientation);

    struct Case
    {
        const char *button;
        std::function<bool(StrokesTemplateData &)> field;
        bool baseFlag; // level 47 raises the base flag, the others only continuity
    };
    const Case cases[] = {
        {"edgeButton", [](StrokesTemplateData &t) { return t.is_edge; }, true},
        {"edgedStrokes", [](StrokesTemplateData &t) { return t.edged_strokes; }, true},
        {"edgedDashes", [](StrokesTemplateData &t) { return t.edged_dashes; }, false},
        {"edgeGlobal", [](StrokesTemplateData &t) { return t.edge_global; }, false},
    };
    for (const Case &c : cases) {
        scene.clean();
        // The expected value is the opposite of what the template holds, so the loop does not
        // depend on the defaults.
        const bool before = c.field(*scene.t());
        QSignalSpy renders(vEnvironment::instance(), SIGNAL(startRender()));
        QTest::mouseClick(scene.child(c.button), Qt::LeftButton);
        EXPECT_EQ(c.field(*scene.t()), !before) << c.button;
        EXPECT_EQ(scene.child(c.button)->isChecked(), !before) << c.button;
        EXPECT_TRUE(scene.t()->continuityDirty) << c.button;
        EXPECT_EQ(scene.t()->baseDirty, c.baseFlag) << c.button;
        EXPECT_EQ(renders.size(), 1) << c.button;
        // The edit must have given the document guard back by the time the click returns.
        EXPECT_FALSE(DocumentGuard::instance().isHeld());
    }
    // Edged strokes on now: the orientation is enabled and its choice raises the base flag.
    ASSERT_TRUE(scene.t()->edged_strokes);
    EXPECT_TRUE(orientation->isEnabled());
    scene.clean();
    // Adding 1 modulo 3 gives a valid index that differs from the present one (0 to 1, 2 to 0), so
    // the box does report a change.
    orientation->setCurrentIndex((scene.t()->dashes_orientation + 1) % 3);
    EXPECT_EQ(scene.t()->dashes_orientation, orientation->currentIndex());
    EXPECT_TRUE(scene.t()->baseDirty);

    scene.clean();
    auto *spin = scene.child<QDoubleSpinBox>("multiplierSpin");
    spin->setFocus();
    // Selecting the text first makes the typed digits replace the old number instead of being
    // inserted into it. Return then ends the edit.
    spin->selectAll();
    QTest::keyClicks(spin, "2.5");
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(scene.t()->edge_mul, 2.5);
    EXPECT_TRUE(scene.t()->continuityDirty);
}

// A click or an edit to the value the template already has writes nothing, yet refreshes the form
// and asks for a render.
TEST(EdgesTmplForm, AnEditToTheCurrentValueWritesNothingButRenders)
{
    EdgeFormScene scene;
    scene.select(scene.templ);
    scene.clean();
    // Put into a known state, so that a write which touched it would show below.
    scene.t()->updateState = UpdateClean;
    QSignalSpy renders(vEnvironment::instance(), SIGNAL(startRender()));
    // A real click would flip the button and pass the opposite value. Invoking the slot lets the
    // test pass the value already stored.
    QMetaObject::invokeMethod(&scene.form, "on_edgeButton_clicked",
                              Q_ARG(bool, scene.t()->is_edge));
    QMetaObject::invokeMethod(&scene.form, "on_multiplierSpin_editingFinished");
    EXPECT_FALSE(scene.t()->needsRender());
    EXPECT_EQ(scene.t()->updateState, UpdateClean);
    // One render request from each of the two calls, although neither wrote to the template.
    EXPECT_EQ(renders.size(), 2);
    EXPECT_EQ(scene.form.editedTemplate(), scene.templ);
}
