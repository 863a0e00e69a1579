/*
 * Drives the advanced properties page with simulated clicks and typing, and checks what it shows
 * and what it writes into the graphics objects. A stub canvas behind the shared hub supplies the
 * selection: a test sets stored fields directly, sends a selection or curve signal through the hub
 * so that the page fills itself, then edits a widget and reads the fields back. Dirty flags and
 * signal spies tell whether an edit asked for a render. Flags have to be cleared after the page is
 * filled and before the edit, so that they show the edit's effect alone.
 */
#include "panels/AAdvancedPropertiesForm.h"

#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "strokes/WrinkleSettings.h"
#include "tests/support/TestArtifacts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The canvas as the page sees it through the hub: only its first selected object.
struct SelectionStub : vCanvasLink
{
    // Empty handles for document and model: the tests give the page nothing to work with but the
    // first selected object.
    vxGraphics document() const override { return {}; }
    vxGraphics model() const override { return {}; }
    vxGraphics firstSelected() const override { return first; }
    bool hasSingleSelection() override { return bool(first); }
    vxGraphics first;
};

// The data behind a handle, for setting and reading fields without going through the page. Writes
// made this way send no signal from here, so the page has to be filled again with select() to show
// them.
StrokesTemplateData *t(const vxGraphics &handle)
{
    return StrokesTemplateData::fromHandle(handle);
}

// A click where a user clicks a check box: on its indicator.
void clickCheckBox(QCheckBox *box)
{
    // A box stretched by its layout can be wider than its indicator and label, and a click at its
    // centre could then miss. Six pixels from the left edge at half height stays on the indicator.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Typing a new value over the old one and confirming it with Return.
void typeInto(QAbstractSpinBox *box, const QString &text)
{
    // selectAll leaves out a suffix, so typing 55 over "40%" replaces only the number. Return then
    // makes the box emit editingFinished, as it does for a user.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Lowers the five flags, so that those found raised later come from the step under test and not
// from creating or selecting the template.
void clearFlags(StrokesTemplateData *templ)
{
    templ->baseDirty = templ->basreliefDirty = templ->continuityDirty = templ->thicknessDirty =
        templ->colorDirty = false;
}

// A shown page, the hub joined to a stub canvas, and a small tree to select from: a section
// holding a strokes group holding one template. The tree has a single dispose call, on the
// section.
struct PageFixture
{
    PageFixture()
    {
        hub->setGLWidget(nullptr, &canvas);
        page.resize(335, 458);
        page.show();
        // Focus, key and mouse events need a window that is really on screen, so the fixture waits
        // for it before any test types or clicks.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
        section = LrSectionData::create();
        strokes = StrokesGroupData::create();
        templ = createGraphicsObject(0x01001101u);
        static_cast<GraphicsBaseData *>(section.data())->appendChild(strokes);
        static_cast<GraphicsBaseData *>(strokes.data())->appendChild(templ);
    }
    ~PageFixture()
    {
        // The hub is a shared instance that outlives the fixture, so its pointer to the canvas
        // member is taken back before that member is destroyed.
        hub->setGLWidget(nullptr, nullptr);
        section->dispose();
    }

    // Finds a child of the page by object name and type. A missing one is recorded as a failure
    // with its name, but the test goes on and the caller gets null.
    template <class W> W *widget(const char *name) const
    {
        W *w = page.findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The object is stored before the signal goes out, because the page asks for the first
    // selection while it handles the signal. Selecting the same object again is how tests refill
    // the page after changing fields directly.
    void select(const vxGraphics &object)
    {
        canvas.first = object;
        emit hub->selectionChanged();
    }

    vEnvironment *hub = vEnvironment::instance();
    // Declared before the page, so it is destroyed after it.
    SelectionStub canvas;
    AAdvancedPropertiesForm page{nullptr};
    vxGraphics section;
    vxGraphics strokes;
    vxGraphics templ;
};

TEST(AdvancedPage, ShowsThePageOfTheFirstSelectedObject)
{
    PageFixture f;
    EXPECT_EQ(f.page.currentPage(), AAdvancedPropertiesForm::TemplatePage); // as the form starts
    const vxGraphics mesh = FreeMeshData::create();
    // The order makes the first four cases change the page: from Template at the start to Empty,
    // Template, Form and Empty again. The section must then leave it on Empty.
    const struct
    {
        const char *name;
        vxGraphics first;
        int page;
    } cases[] = {
        {"nothing", vxGraphics(), AAdvancedPropertiesForm::EmptyPage},
        {"template", f.templ, AAdvancedPropertiesForm::TemplatePage},
        {"free mesh", mesh, AAdvancedPropertiesForm::FormPage},
        {"strokes group", f.strokes, AAdvancedPropertiesForm::EmptyPage},
        {"section", f.section, AAdvancedPropertiesForm::EmptyPage},
    };
    for (const auto &c : cases) {
        f.select(c.first);
        EXPECT_EQ(f.page.currentPage(), c.page) << c.name;
        EXPECT_EQ(f.widget<QStackedWidget>("stackedWidget")->currentIndex(), c.page) << c.name;
    }
    f.page.grab().save(testArtifactPath(QStringLiteral("panels"), "advanced-form-page.png"));
    // This mesh was never put under the section, so the fixture's dispose call does not cover it.
    mesh->dispose();
}

TEST(AdvancedPage, ShowsTheTemplatesStoredValues)
{
    PageFixture f;
    StrokesTemplateData *d = t(f.templ);
    d->is_edge = false;
    d->edge_global = false; // hidden behind the switched-off edge crossing
    d->edged_strokes = true;
    d->crossed_dir = 2;
    // Lengths are shown cut to whole numbers, not rounded: 40.7 has to appear as 40, where
    // rounding would give 41.
    d->length_black = 40.7;
    d->length_white = 12.2;
    d->wrinkles_enbl = false;
    d->setDynamicProperty("__strokes_mask", true);
    f.select(f.templ);
    EXPECT_FALSE(f.widget<QCheckBox>("crossEdgesEnbl")->isChecked());
    EXPECT_FALSE(f.widget<QCheckBox>("isLocal")->isChecked());
    EXPECT_FALSE(f.widget<QCheckBox>("isLocal")->isEnabled());
    EXPECT_TRUE(f.widget<QCheckBox>("crossedStrokesEnbl")->isChecked());
    EXPECT_TRUE(f.widget<QComboBox>("crossedDirecrion")->isEnabled());
    EXPECT_EQ(f.widget<QComboBox>("crossedDirecrion")->currentText(), QStringLiteral("CW"));
    EXPECT_EQ(f.widget<QSpinBox>("lengthBlack")->value(), 40);
    EXPECT_EQ(f.widget<QSpinBox>("lengthWhite")->value(), 12);
    EXPECT_FALSE(f.widget<QCheckBox>("wrinklesEnbl")->isChecked());
    EXPECT_TRUE(f.widget<QCheckBox>("strokesMask")->isChecked());

    // edge_global is still false, yet the local box now appears checked and enabled. The box shows
    // the opposite of edge_global, but only while edge crossing is on; with crossing off it is
    // unchecked and disabled whatever is stored.
    d->is_edge = true;
    d->edged_strokes = false;
    f.select(f.templ);
    EXPECT_TRUE(f.widget<QCheckBox>("isLocal")->isChecked());
    EXPECT_TRUE(f.widget<QCheckBox>("isLocal")->isEnabled());
    for (const char *name : {"crossedDirecrion", "lengthBlack", "lengthWhite"})
        EXPECT_FALSE(f.widget<QWidget>(name)->isEnabled()) << name;
}

// Each edit writes its own value only: the hidden local switch and the truncated lengths stay as
// stored, and the template is rendered again without any undo step.
TEST(AdvancedPage, UserEditsWriteOnlyTheirOwnValueWithoutUndo)
{
    PageFixture f;
    StrokesTemplateData *d = t(f.templ);
    const auto clickBox = [&f](const char *name) { clickCheckBox(f.widget<QCheckBox>(name)); };
    const auto typeLength = [&f](const char *name, const char *text) {
        typeInto(f.widget<QSpinBox>(name), QString::fromLatin1(text));
    };
    // The stored values an edit could touch, compared as a whole. Exact comparison of the doubles
    // is right here, since an untouched length has to keep the very value it was given.
    struct Stored
    {
        bool is_edge, edge_global, edged_strokes;
        int crossed_dir;
        double length_black, length_white;
        bool wrinkles_enbl;
        bool operator==(const Stored &o) const
        {
            return is_edge == o.is_edge && edge_global == o.edge_global &&
                   edged_strokes == o.edged_strokes && crossed_dir == o.crossed_dir &&
                   length_black == o.length_black && length_white == o.length_white &&
                   wrinkles_enbl == o.wrinkles_enbl;
        }
    };
    // Chosen so that writing the whole page back would show up. The unchecked local box would turn
    // edge_global from false to true, and the lengths would drop from 40.7 to 40 and from 20.3 to
    // 20.
    const Stored start{false, false, true, 1, 40.7, 20.3, true};
    // Each expected record differs from the start in one value. The direction case sets index 3
    // and expects 3 stored, so the position in the list is itself the stored value.
    const struct
    {
        const char *name;
        std::function<void()> edit;
        Stored expected;
        bool onlyContinuity;
    } cases[] = {
        {"cross edges",
         [&] { clickBox("crossEdgesEnbl"); },
         {true, false, true, 1, 40.7, 20.3, true},
         false},
        {"crossed strokes",
         [&] { clickBox("crossedStrokesEnbl"); },
         {false, false, false, 1, 40.7, 20.3, true},
         false},
        {"direction",
         [&] { f.widget<QComboBox>("crossedDirecrion")->setCurrentIndex(3); },
         {false, false, true, 3, 40.7, 20.3, true},
         false},
        {"length black",
         [&] { typeLength("lengthBlack", "55"); },
         {false, false, true, 1, 55.0, 20.3, true},
         false},
        {"length white",
         [&] { typeLength("lengthWhite", "7"); },
         {false, false, true, 1, 40.7, 7.0, true},
         false},
        {"wrinkles",
         [&] { clickBox("wrinklesEnbl"); },
         {false, false, true, 1, 40.7, 20.3, false},
         false},
    };
    // Made once outside the loop, so the final count of zero covers all the edits together.
    QSignalSpy undo(f.hub, SIGNAL(storeUndoData(QString, int, QList<TGraphicsBase>)));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        d->is_edge = start.is_edge;
        d->edge_global = start.edge_global;
        d->edged_strokes = start.edged_strokes;
        d->crossed_dir = start.crossed_dir;
        d->length_black = start.length_black;
        d->length_white = start.length_white;
        d->wrinkles_enbl = start.wrinkles_enbl;
        // Refills the widgets from the values just reset; otherwise a box would still show the
        // previous case's edit and the next click would toggle from the wrong state.
        f.select(f.templ);
        clearFlags(d);
        d->updateState = UpdateClean;
        QStringList order;
        // Builds a slot that appends its word to the list, so the list keeps the order in which
        // the two hub signals arrive.
        const auto log = [&order](const char *what) { return [&order, what] { order << what; }; };
        QMetaObject::Connection a =
            QObject::connect(f.hub, &vEnvironment::updateWorkspace, log("update"));
        QMetaObject::Connection b =
            QObject::connect(f.hub, &vEnvironment::startRender, log("render"));
        c.edit();
        // The slots hold a reference to this round's list, which ends with the round, so they must
        // be disconnected before the next one.
        QObject::disconnect(a);
        QObject::disconnect(b);
        const Stored now{d->is_edge,      d->edge_global,  d->edged_strokes, d->crossed_dir,
                         d->length_black, d->length_white, d->wrinkles_enbl};
        EXPECT_TRUE(now == c.expected)
            << now.is_edge << now.edge_global << now.edged_strokes << " " << now.crossed_dir << " "
            << now.length_black << " " << now.length_white << " " << now.wrinkles_enbl;
        // Any of these edits has to raise the full set of flags for the everything level, unlike
        // the local switch, which is tested on its own below.
        EXPECT_EQ(d->dirtyFlags(), Invalidation::flagsForLevel(Invalidation::EverythingLevel));
        EXPECT_EQ(d->updateState, UpdateChanged);
        EXPECT_EQ(order, (QStringList{"update", "render"}));
    }
    EXPECT_EQ(undo.count(), 0);
}

TEST(AdvancedPage, LocalSwitchRaisesOnlyTheContinuityFlag)
{
    PageFixture f;
    StrokesTemplateData *d = t(f.templ);
    // With edge crossing off the local box is disabled and a click would do nothing. With
    // edge_global true it starts unchecked, so one click checks it and stores false.
    d->is_edge = true;
    d->edge_global = true;
    d->length_black = 40.7;
    f.select(f.templ);
    clearFlags(d);
    QCheckBox *local = f.widget<QCheckBox>("isLocal");
    clickCheckBox(local);
    EXPECT_FALSE(d->edge_global);
    EXPECT_DOUBLE_EQ(d->length_black, 40.7);
    Invalidation::DirtyFlags expected;
    expected.continuity = true;
    EXPECT_EQ(d->dirtyFlags(), expected);
}

// Filling the page changes widgets, and their change signals look like edits. Going from direction
// 0 to 2 moves the combo box; were that taken for an edit, a value would be written or a render
// started.
TEST(AdvancedPage, FillingFromATemplateWritesNothing)
{
    PageFixture f;
    const vxGraphics other = createGraphicsObject(0x01001101u);
    static_cast<GraphicsBaseData *>(f.strokes.data())->appendChild(other);
    t(f.templ)->crossed_dir = 0;
    t(other)->crossed_dir = 2;
    t(other)->length_black = 33.9;
    f.select(f.templ);
    QSignalSpy render(f.hub, SIGNAL(startRender()));
    f.select(other); // the direction box changes while the page fills
    EXPECT_EQ(t(f.templ)->crossed_dir, 0);
    EXPECT_EQ(t(other)->crossed_dir, 2);
    EXPECT_DOUBLE_EQ(t(other)->length_black, 33.9);
    EXPECT_EQ(render.count(), 0);
    // Leaving a length box that nobody changed writes nothing either.
    emit f.widget<QSpinBox>("lengthBlack")->editingFinished();
    // The box shows 33 for the stored 33.9, so writing on leaving it would lose the fraction.
    EXPECT_DOUBLE_EQ(t(other)->length_black, 33.9);
    EXPECT_EQ(render.count(), 0);
}

TEST(AdvancedPage, DamagedLengthsAndDirectionShowWithoutBecomingWrites)
{
    PageFixture f;
    StrokesTemplateData *d = t(f.templ);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The box range of 0 to 100 limits what is shown: 1e300 and infinity give 100, -5.5 gives 0,
    // and NaN, which has no order, gives 0. 99.99 is cut to 99, not rounded up to 100.
    const struct
    {
        double stored;
        int shown;
    } cases[] = {{nan, 0},  {1e300, 100}, {-1e300, 0},
                 {-5.5, 0}, {99.99, 99},  {std::numeric_limits<double>::infinity(), 100}};
    for (const auto &c : cases) {
        d->length_black = c.stored;
        d->length_white = c.stored;
        // Outside the four entries of the direction list, so no entry stands for it; it still has
        // to survive an edit elsewhere on the page.
        d->crossed_dir = 9;
        d->edged_strokes = true;
        f.select(f.templ);
        EXPECT_EQ(f.widget<QSpinBox>("lengthBlack")->value(), c.shown) << c.stored;
        EXPECT_EQ(f.widget<QSpinBox>("lengthWhite")->value(), c.shown) << c.stored;
        QCheckBox *box = f.widget<QCheckBox>("wrinklesEnbl");
        // An edit of an unrelated value, which must not carry the limited lengths or the direction
        // back into the template.
        clickCheckBox(box);
        EXPECT_EQ(d->crossed_dir, 9);
        // NaN is not equal even to itself, so an equality check would fail although the value was
        // kept.
        if (std::isnan(c.stored))
            EXPECT_TRUE(std::isnan(d->length_black));
        else
            EXPECT_EQ(d->length_black, c.stored);
    }
}

TEST(AdvancedPage, StrokesAndFormMaskSwitches)
{
    PageFixture f;
    f.select(f.templ);
    clearFlags(t(f.templ));
    QSignalSpy render(f.hub, SIGNAL(startRender()));
    QCheckBox *strokesMask = f.widget<QCheckBox>("strokesMask");
    clickCheckBox(strokesMask);
    EXPECT_TRUE(t(f.templ)->dynamicProperty("__strokes_mask").toBool());
    EXPECT_TRUE(t(f.templ)->needsRender());
    EXPECT_EQ(render.count(), 1);

    // The form box acts on a mesh made current through one of its wrinkle curves.
    const vxGraphics mesh = FreeMeshData::create();
    const vxGraphics curve = CurveData::fromLine(QLineF(0, 0, 10, 10), Qt::green, Qt::transparent);
    // The curve has to belong to the mesh before it is announced, since the page finds the mesh
    // through it; a curve outside any free mesh leaves the page as it was.
    FreeMeshData::fromHandle(mesh)->addWrinkle(curve);
    emit f.hub->curveSelected(curve);
    QCheckBox *formMask = f.widget<QCheckBox>("formMask");
    clickCheckBox(formMask);
    EXPECT_TRUE(mesh->dynamicProperty("__form_mask").toBool());
    // The spy has counted since the strokes mask click, so two means one render for each of the
    // two clicks.
    EXPECT_EQ(render.count(), 2);
    mesh->dispose();
}

// Adds a free mesh with one wrinkle curve and a template below the mesh, where the effect of a
// wrinkle edit can be seen. The mesh stands outside the section's tree and so gets its own dispose
// call, made while the page still exists.
struct WrinkleFixture : PageFixture
{
    WrinkleFixture()
    {
        mesh = FreeMeshData::create();
        meshTemplate = createGraphicsObject(0x01001101u);
        static_cast<GraphicsBaseData *>(mesh.data())->appendChild(meshTemplate);
        curve = CurveData::fromLine(QLineF(0, 0, 10, 10), Qt::green, Qt::transparent);
        FreeMeshData::fromHandle(mesh)->addWrinkle(curve);
    }
    ~WrinkleFixture() { mesh->dispose(); }
    vxGraphics mesh;
    vxGraphics meshTemplate;
    vxGraphics curve;
};

TEST(AdvancedPage, WrinkleRecordsShowTheirValuesOrTheDefaultRecord)
{
    WrinkleFixture f;
    WrinkleSettings b;
    b.shift = 2.5;
    b.smooth = 4.25;
    // Property 1002 holds record B and 1001 record A. B stays fixed while A varies, so a mix-up of
    // the two would show.
    f.curve->setProperty(1002, WrinkleSettings::toXml(b));
    // Unusable text gives the default record, shift 1 and smooth 10. The third case is well-formed
    // and has a shift of 3, but its element name is wrong, so the 3 must not appear. The last has
    // its attributes in another order and is read normally.
    const struct
    {
        const char *name;
        QVariant a; // invalid: no property
        double shift, smooth;
    } cases[] = {
        {"missing", QVariant(), 1.0, 10.0},
        {"not XML", QStringLiteral("<wrinkle shift=\"3\""), 1.0, 10.0},
        {"other element", QStringLiteral("<curve shift=\"3\"/>"), 1.0, 10.0},
        {"record", QStringLiteral("<wrinkle smooth=\"6\" shift=\"0.5\" active=\"1\"/>"), 0.5, 6.0},
    };
    for (const auto &c : cases) {
        f.curve->setProperty(1001, c.a);
        emit f.hub->curveSelected(f.curve);
        EXPECT_EQ(f.page.currentPage(), AAdvancedPropertiesForm::FormPage) << c.name;
        // The page's object is the mesh that owns the curve, not the curve.
        EXPECT_EQ(f.page.currentObject(), f.mesh);
        EXPECT_DOUBLE_EQ(f.widget<QDoubleSpinBox>("wrinkleShiftA")->value(), c.shift) << c.name;
        EXPECT_DOUBLE_EQ(f.widget<QDoubleSpinBox>("wrinkleSmoothA")->value(), c.smooth) << c.name;
        EXPECT_DOUBLE_EQ(f.widget<QDoubleSpinBox>("wrinkleShiftB")->value(), 2.5);
        EXPECT_DOUBLE_EQ(f.widget<QDoubleSpinBox>("wrinkleSmoothB")->value(), 4.25);
        EXPECT_TRUE(f.widget<QDoubleSpinBox>("wrinkleShiftA")->isEnabled());
    }
    // A selection change drops the curve: a mesh alone shows disabled boxes.
    f.select(f.mesh);
    EXPECT_EQ(f.page.currentPage(), AAdvancedPropertiesForm::FormPage);
    EXPECT_FALSE(f.widget<QDoubleSpinBox>("wrinkleShiftA")->isEnabled());
    // A curve that is no wrinkle of a free mesh changes nothing.
    f.select(f.templ);
    emit f.hub->curveSelected(CurveData::fromLine(QLineF(0, 0, 1, 1), Qt::red, Qt::transparent));
    EXPECT_EQ(f.page.currentPage(), AAdvancedPropertiesForm::TemplatePage);
}

TEST(AdvancedPage, EditedWrinkleRecordIsWrittenAloneAndInactiveAtZero)
{
    WrinkleFixture f;
    emit f.hub->curveSelected(f.curve);
    clearFlags(t(f.meshTemplate));
    QSignalSpy render(f.hub, SIGNAL(startRender()));
    QDoubleSpinBox *shift = f.widget<QDoubleSpinBox>("wrinkleShiftA");
    QDoubleSpinBox *smooth = f.widget<QDoubleSpinBox>("wrinkleSmoothA");
    // The curve has no record yet, so the boxes start at the defaults 1 and 10, and typing 0 is a
    // real change in both.
    for (QDoubleSpinBox *box : {shift, smooth})
        typeInto(box, QStringLiteral("0"));
    WrinkleSettings a;
    // Stops the test if the record cannot be read, as the checks below would then say nothing
    // about what was written.
    ASSERT_TRUE(WrinkleSettings::fromXml(a, f.curve->property(1001, QVariant()).toString()));
    EXPECT_EQ(a.shift, 0.0);
    EXPECT_EQ(a.smooth, 0.0);
    EXPECT_FALSE(a.active);
    EXPECT_FALSE(f.curve->property(1002, QVariant()).isValid()); // record B was not touched
    // The edit is stored on the curve, but it is the template under the mesh that has to be
    // rendered again.
    EXPECT_TRUE(t(f.meshTemplate)->needsRender());
    EXPECT_EQ(render.count(), 2); // one per accepted box

    typeInto(shift, QStringLiteral("1.5"));
    ASSERT_TRUE(WrinkleSettings::fromXml(a, f.curve->property(1001, QVariant()).toString()));
    EXPECT_EQ(a.shift, 1.5);
    // Smooth is still 0 from before, so a shift of 1.5 is enough to make the record active again.
    EXPECT_TRUE(a.active);
}

// A selected mesh is the object of the form page: its mask box acts on it and shows its state,
// and an empty selection leaves the page holding nothing.
TEST(AdvancedPage, SelectedMeshIsTheObjectOfTheFormPage)
{
    PageFixture f;
    const vxGraphics first = FreeMeshData::create();
    const vxGraphics second = FreeMeshData::create();
    QCheckBox *formMask = f.widget<QCheckBox>("formMask");
    f.select(first);
    EXPECT_EQ(f.page.currentObject(), first);
    clickCheckBox(formMask);
    EXPECT_TRUE(first->dynamicProperty("__form_mask").toBool());
    // The second mesh has no mask set, so the box must go back to unchecked here and to checked on
    // the first mesh again. One mesh alone could not show that the box follows the object.
    f.select(second);
    EXPECT_FALSE(formMask->isChecked());
    f.select(first);
    EXPECT_TRUE(formMask->isChecked());
    // Also makes the page let go of the mesh before both are disposed below.
    f.select(vxGraphics());
    EXPECT_FALSE(f.page.currentObject());
    first->dispose();
    second->dispose();
}

// What the main window's dock receives: the form as the designer file builds it.
TEST(AdvancedPage, FormAsBuilt)
{
    // Built without the fixture, which resizes its page to the same 335 by 458; here the size can
    // only come from the form itself.
    AAdvancedPropertiesForm page(nullptr);
    EXPECT_EQ(page.objectName(), QStringLiteral("AdvancedPropertiesForm"));
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(page.size(), QSize(335, 458));
    EXPECT_EQ(page.currentPage(), AAdvancedPropertiesForm::TemplatePage);
    // A missing combo box gives an empty list, so the comparison fails instead of the test
    // crashing.
    const auto items = [&page](const char *name) {
        QStringList texts;
        const QComboBox *box = page.findChild<QComboBox *>(QString::fromLatin1(name));
        for (int i = 0; box && i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    // The order matters as well as the words: the index is stored as the direction, so moving an
    // entry would change what saved templates show. CW, for example, has to stay at 2.
    EXPECT_EQ(items("crossedDirecrion"), (QStringList{"Auto", "Horizontal", "CW", "CCW"}));
    EXPECT_EQ(items("quality"), (QStringList{"Normal", "Medium", "High", "Highest"}));
    EXPECT_EQ(page.findChild<QComboBox *>("crossedDirecrion")->currentIndex(), 0);
    // Limits are held as doubles so that one table serves both kinds of spin box. The wrinkle
    // boxes start at 0, not at the default record's 1 and 10, which appear only once a curve fills
    // the page.
    const struct
    {
        const char *name;
        double minimum, maximum, value;
        const char *suffix;
    } boxes[] = {
        {"lengthBlack", 0, 100, 40, "%"},      {"lengthWhite", 0, 100, 20, "%"},
        {"wrinkleShiftA", -100, 100, 0, "mm"}, {"wrinkleShiftB", -100, 100, 0, "mm"},
        {"wrinkleSmoothA", 0, 99.99, 0, "mm"}, {"wrinkleSmoothB", 0, 99.99, 0, "mm"},
    };
    for (const auto &b : boxes) {
        const QString name = QString::fromLatin1(b.name);
        // QDoubleSpinBox does not derive from QSpinBox, so a lookup by type finds only the
        // matching kind, and a name found as neither is reported as a failure.
        if (const QSpinBox *box = page.findChild<QSpinBox *>(name)) {
            EXPECT_EQ(box->minimum(), b.minimum) << b.name;
            EXPECT_EQ(box->maximum(), b.maximum) << b.name;
            EXPECT_EQ(box->value(), b.value) << b.name;
            EXPECT_EQ(box->suffix(), QString::fromLatin1(b.suffix)) << b.name;
        } else if (const QDoubleSpinBox *box = page.findChild<QDoubleSpinBox *>(name)) {
            EXPECT_EQ(box->minimum(), b.minimum) << b.name;
            EXPECT_EQ(box->maximum(), b.maximum) << b.name;
            EXPECT_EQ(box->value(), b.value) << b.name;
            EXPECT_EQ(box->suffix(), QString::fromLatin1(b.suffix)) << b.name;
        } else {
            ADD_FAILURE() << "no spin box " << b.name;
        }
    }
    const QSlider *mode = page.findChild<QSlider *>("mode");
    // The lines below use the pointer, so a missing slider has to end the test here.
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->maximum(), 5);
    EXPECT_EQ(mode->maximumWidth(), 80);
    EXPECT_EQ(mode->toolTip(), QStringLiteral("Z Order"));
}

} // namespace
