/*
 * Checks the tool column, whose buttons carry mirror actions in place of the main window's own
 * ones. A click travels from button to mirror and comes out as the main action's triggered signal;
 * checked and enabled states travel back from the main action to the mirror. The fixture binds a
 * column to a real main window form, while the later tests build bare columns. These also depend
 * on state outside the column: the global bucketTolerance, the project_config settings and the
 * vEnvironment singleton. Such state has to be set before a column is constructed, and outlives
 * the test unless put back.
 */
#include "app/ToolbarForm.h"
#include "app/MainWindowForm.h"
#include "app/TransformBar.h"
#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/app/ConfigParser.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Opens the settings anew for each read. QSettings objects on the same store share their data
// within a process, so a value the column has just written is seen here at once.
QVariant storedTolerance()
{
    return QSettings("tessarin_config", "project_config").value("bucket_tolerance");
}

// An invalid QVariant removes the key, which lets a test case start from a store that has no
// tolerance at all.
void storeTolerance(const QVariant &value)
{
    QSettings store("tessarin_config", "project_config");
    if (value.isValid())
        store.setValue("bucket_tolerance", value);
    else
        store.remove("bucket_tolerance");
}

// The main window's form with its shortcut step done (no user overrides), and a tool column bound
// in the order of the main window's start-up.
struct ToolColumnFixture : ::testing::Test
{
    void SetUp() override
    {
        // Set ahead of the column, which takes its slider's start value from this global. With 50
        // in place, a later move to 0 is a real change of the slider.
        bucketTolerance = 50;
        form.setupUi(&window);
        QSettings overrides(dir.filePath("actions.ini"), QSettings::IniFormat);
        vEnvironment::applyActionShortcuts(window.findChildren<QAction *>(), overrides);
        column = std::make_unique<ToolbarForm>();
        // Slot numbers are identities, not positions: 18 comes right after 2 here. Slots 10, 15
        // and 17 take an action yet end up with no mirror.
        const std::pair<int, QAction *> bindings[] = {
            {0, form.actionSelectorTool},
            {1, form.actionPencil},
            {2, form.actionLasso_mask_tool},
            {18, form.actionVectorMask},
            {3, form.actionMask_Painter},
            {4, form.actionFilling_mask_tool},
            {5, form.actionRuler},
            {6, form.actionWizard},
            {7, form.actionForm_creator},
            {8, form.actionTransform},
            {9, form.actionFrame_Control},
            {10, form.actionTransform_Image},
            {11, form.actionZoom_In},
            {12, form.actionZoom_Out},
            {13, form.actionZoom_to_Selected},
            {14, form.actionZoom_to_Fit},
            {16, form.actionRender},
            {17, form.actionAuto},
            {15, form.actionShow_bounds},
        };
        for (const auto &[slot, action] : bindings)
            column->setAction(slot, action);
    }

    // Members are destroyed in reverse order, so the column and its mirrors go before the window
    // that owns the main actions. Keep the column last.
    QTemporaryDir dir;
    QMainWindow window;
    Ui::MainWindow form;
    std::unique_ptr<ToolbarForm> column;
};

TEST_F(ToolColumnFixture, SixteenButtonsCarryMirrors)
{
    // The actions are direct children of the window, and mirrorOf() gives null for one without a
    // mirror. Of the 19 bound actions three have none, which leaves 16.
    int mirrored = 0;
    for (QAction *a : window.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
        mirrored += column->mirrorOf(a) ? 1 : 0;
    EXPECT_EQ(mirrored, 16);
    for (QAction *none : {form.actionTransform_Image, form.actionShow_bounds, form.actionAuto})
        EXPECT_EQ(column->mirrorOf(none), nullptr) << none->objectName().toStdString();

    // inGroup tells whether the mirror sits in the column's tools() group. The vector mask mirror
    // stays out of it although the lasso mirror is in.
    const struct
    {
        QToolButton *button;
        QAction *action;
        bool inGroup;
    } cases[] = {
        {column->toolButton, form.actionSelectorTool, true},
        {column->penButton, form.actionPencil, true},
        {column->lassoMaskButton, form.actionLasso_mask_tool, true},
        {column->paintMaskButton, form.actionMask_Painter, true},
        {column->fillMaskButton, form.actionFilling_mask_tool, true},
        {column->rulerButton, form.actionRuler, false},
        {column->wizardButton, form.actionWizard, false},
        {column->addFormButton, form.actionForm_creator, false},
        {column->transformButtom, form.actionTransform, false},
        {column->transformCurveButton, form.actionFrame_Control, false},
        {column->zoomIn, form.actionZoom_In, false},
        {column->zoomOut, form.actionZoom_Out, false},
        {column->zoomSelected, form.actionZoom_to_Selected, false},
        {column->zoomToOne, form.actionZoom_to_Fit, false},
        {column->go, form.actionRender, false},
        {column->vectorMaskButton, form.actionVectorMask, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        QAction *mirror = column->mirrorOf(c.action);
        ASSERT_NE(mirror, nullptr);
        EXPECT_EQ(c.button->defaultAction(), mirror);
        // Being a child of the column, the mirror is deleted with it and not with the main window.
        EXPECT_EQ(mirror->parent(), column.get());
        EXPECT_EQ(mirror->text(), c.action->text());
        EXPECT_EQ(mirror->isCheckable(), c.action->isCheckable());
        EXPECT_EQ(mirror->isEnabled(), c.action->isEnabled());
        EXPECT_EQ(c.button->toolTip(), c.action->toolTip());
        EXPECT_EQ(column->tools()->actions().contains(mirror), c.inGroup);
    }
    // The rows above test membership one by one; the total shows that nothing else has joined the
    // group.
    EXPECT_EQ(column->tools()->actions().size(), 5);
    // The binding's tool tip is the main action's after the shortcut step, not the form's own.
    EXPECT_EQ(column->penButton->toolTip(), QStringLiteral("Pencil (B)"));
    EXPECT_EQ(column->vectorMaskButton->toolTip(), QStringLiteral("Vector Mask (Shift+L)"));
    EXPECT_EQ(column->wizardButton->toolTip(), QStringLiteral("Wizard"));
    // The button keeps the form's icon.
    EXPECT_FALSE(column->penButton->icon().isNull());
}

TEST_F(ToolColumnFixture, ClickEmitsTheMainSignalWithoutTogglingTheMainAction)
{
    column->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(column.get()));
    // The spy sits on the main action, not on the mirror, so it proves that the click was passed
    // on. The argument is the mirror's new state, true, while the main action itself remains
    // unchecked.
    QSignalSpy triggered(form.actionTransform, &QAction::triggered);
    QTest::mouseClick(column->transformButtom, Qt::LeftButton);
    ASSERT_EQ(triggered.size(), 1);
    EXPECT_TRUE(triggered.at(0).at(0).toBool());
    EXPECT_FALSE(form.actionTransform->isChecked());
    EXPECT_TRUE(column->transformButtom->isChecked());

    // The main window settles the state; the mirrors follow it.
    form.actionTransform->setChecked(true);
    // The main action was still unchecked after the click, so setChecked(false) alone would change
    // nothing and send no signal, leaving the mirror checked. Going through true first makes the
    // false a real change.
    form.actionTransform->setChecked(false);
    EXPECT_FALSE(column->transformButtom->isChecked());
    form.actionTransform->setEnabled(false);
    EXPECT_FALSE(column->transformButtom->isEnabled());
    QTest::mouseClick(column->transformButtom, Qt::LeftButton);
    EXPECT_EQ(triggered.size(), 1);
}

TEST_F(ToolColumnFixture, DisabledToolsShowDisabledFromTheStart)
{
    EXPECT_FALSE(column->penButton->isEnabled());
    form.actionPencil->setEnabled(true);
    form.actionPencil->setChecked(true);
    EXPECT_TRUE(column->penButton->isEnabled());
    EXPECT_TRUE(column->penButton->isChecked());
}

TEST_F(ToolColumnFixture, HiddenButtonsWaitForTheirCaller)
{
    // The column is not shown in this test, so isVisible() would be false for every child.
    // isHidden() reads the button's own flag instead.
    for (QWidget *w :
         {static_cast<QWidget *>(column->zoomIn), static_cast<QWidget *>(column->zoomOut),
          static_cast<QWidget *>(column->zoomSelected), static_cast<QWidget *>(column->zoomToOne),
          static_cast<QWidget *>(column->wizardButton), static_cast<QWidget *>(column->go),
          column->fillerToolPanel})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_FALSE(column->isZoomButtonsVisible());
    column->setZoomButtonsVisible(true);
    EXPECT_TRUE(column->isZoomButtonsVisible());
    EXPECT_FALSE(column->zoomIn->isHidden());
    // Hiding this one button is enough for the column to report its zoom buttons as not visible.
    column->zoomToOne->hide();
    EXPECT_FALSE(column->isZoomButtonsVisible());

    // True although the column was never shown: the answer follows the setting, not what is on the
    // screen.
    EXPECT_TRUE(column->isTransformBarVisible());
    column->setTransformBarVisible(false);
    EXPECT_FALSE(column->isTransformBarVisible());
    auto *bar = column->findChild<TransformBar *>(QStringLiteral("transformBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isDarkStyle());
    EXPECT_EQ(bar->minimumHeight(), 32);
    EXPECT_EQ(bar->maximumHeight(), 32);
    EXPECT_EQ(column->widget_4->minimumSize(), QSize(40, 40));
    EXPECT_EQ(column->widget_4->maximumSize(), QSize(40, 40));
}

TEST_F(ToolColumnFixture, TolerancePanelShowsWhileTheFillButtonIsChecked)
{
    // A disabled button ignores clicks, so the action is enabled before the mouse is used.
    form.actionFilling_mask_tool->setEnabled(true);
    column->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(column.get()));
    QTest::mouseClick(column->fillMaskButton, Qt::LeftButton);
    EXPECT_TRUE(column->fillerToolPanel->isVisible());
    column->setZoomButtonsVisible(true);
    EXPECT_TRUE(column->grab().save(testArtifactPath("tool-column", "tool-column.png")));
    // The click checked only the mirror. The main action has to become checked before unchecking
    // it can reach the button and close the panel.
    form.actionFilling_mask_tool->setChecked(true);
    form.actionFilling_mask_tool->setChecked(false);
    EXPECT_FALSE(column->fillerToolPanel->isVisible());
}

TEST_F(ToolColumnFixture, EverySliderChangeStoresTheTolerance)
{
    for (int value : {0, 42, 99}) {
        column->toleranceSlider->setValue(value);
        EXPECT_EQ(storedTolerance().toInt(), value);
        EXPECT_EQ(bucketTolerance, value);
    }
}

// The column starts from the hub's number, not from the store: with NaN in the hub and 7 stored,
// the slider shows 0 and the store becomes 0. Values are cut to 0..99 and lose their fraction, so
// 37.9 gives 37 and not 38.
TEST(ToolColumnTolerance, StoredValueComesUpClampedAndIsWrittenBack)
{
    const struct
    {
        double hub; // what the hub read from the store
        QVariant before;
        int slider;
        QVariant after;
    } cases[] = {
        {150, 150, 99, 99},
        {-5, -5, 0, 0}, // the slider stays at 0, yet the store is mended
        {1e300, QVariant(), 99, 99},
        {std::nan(""), 7, 0, 0},
        {0, 7, 0, 7}, // no change from the slider's 0: nothing is written
        {37.9, 37.9, 37, 37},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hub);
        storeTolerance(c.before);
        bucketTolerance = c.hub;
        ToolbarForm column;
        EXPECT_EQ(column.toleranceSlider->value(), c.slider);
        EXPECT_EQ(storedTolerance().toInt(), c.after.toInt());
        // The text is compared as well, so the store must hold a plain 37 and not a number with a
        // fraction.
        EXPECT_EQ(storedTolerance().toString(), c.after.toString());
    }
    storeTolerance(150);
    bucketTolerance = 150;
    ToolbarForm column;
    // Reads the mended value through a reader other than QSettings, where one is available: 150
    // must have become 99 in the stored file too.
    if (configParserAvailable()) {
        EXPECT_EQ(readByConfigParser({"bucket_tolerance"}), QStringLiteral("99"));
    }
    // Puts back the fixture's usual 50 and removes the key, so that later tests do not inherit 150
    // or 99.
    bucketTolerance = 50;
    storeTolerance(QVariant());
}

// An absent key counts as false, and so does text that is no clear yes, such as "yes?". Letter
// case does not matter: "TRUE" works like "true".
TEST(ToolColumnZoomSetting, OnlyAStoredTrueShowsTheZoomButtons)
{
    const struct
    {
        QVariant stored;
        bool shown;
    } cases[] = {
        {QVariant(), false},
        {true, true},
        {false, false},
        {"true", true},
        {"1", true},
        {"TRUE", true},
        {"0", false},
        {"false", false},
        {"yes?", false},
        {"", false},
        {QVariant(QByteArray("\xff\x00", 2)), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        {
            // The inner scope ends the QSettings object before the value is read, and its
            // destructor writes out pending changes.
            QSettings store("tessarin_config", "project_config");
            if (c.stored.isValid())
                store.setValue("show_zoom_toolbar", c.stored);
            else
                store.remove("show_zoom_toolbar");
        }
        EXPECT_EQ(ToolbarForm::storedZoomButtonsVisible(), c.shown);
    }
    QSettings("tessarin_config", "project_config").remove("show_zoom_toolbar");
}

// The column owns the options widget it is given. QPointer turns null when its widget is deleted,
// and as no event loop runs between the calls, the checks demand deletion at once rather than a
// deferred one.
TEST(ToolColumnOptions, ReplacingDeletesTheOldWidgetAndKeepsTheSameOne)
{
    ToolbarForm column;
    QPointer<QWidget> first = new QLabel("first");
    column.setToolOptions(first);
    EXPECT_EQ(column.toolOptions(), first.data());
    EXPECT_FALSE(column.toolWidget->isHidden());
    // Handing over the current widget again must not take the replacing path, which would delete
    // the very widget being set.
    column.setToolOptions(first);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->parentWidget(), column.toolWidget);

    QPointer<QWidget> second = new QLabel("second");
    column.setToolOptions(second);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(column.toolOptions(), second.data());

    column.clearToolOptions();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(column.toolOptions(), nullptr);
    EXPECT_TRUE(column.toolWidget->isHidden());
}

TEST(ToolColumnColour, PickerColourGoesToTheFirstDefaultTemplate)
{
    vEnvironment *hub = vEnvironment::instance();
    const vxGraphics strokes = GraphicsGroupData::create({LinearStrokesTemplateData::create()});
    // Set before the spy exists, so a signal from this call is not counted. The single
    // selectionChanged expected below then belongs to the picker's change.
    hub->setDefaultStrokes(strokes);
    QSignalSpy selection(hub, &vEnvironment::selectionChanged);
    ToolbarForm column;
    column._color_picker_changed(QColor(10, 20, 30));
    const vxGraphics first = strokes.as<GraphicsGroupData>()->childAt(0);
    EXPECT_EQ(first->property(0x2040000u, QVariant()).value<QColor>(), QColor(10, 20, 30));
    EXPECT_EQ(selection.size(), 1);
    // The hub is a singleton and would otherwise carry these strokes into other tests.
    hub->setDefaultStrokes(vxGraphics());
}

} // namespace
