/*
 * Checks how a selection of stroke templates becomes property editors and how an edit travels
 * back. The controller groups templates with equal values under one control, a page gives each
 * control a row with its templates, and the outer widget picks the page by the property code
 * chosen in its combo box. Most cases start from three templates of which two agree on continuity,
 * so that code gives two controls. The longest case follows one mouse drag through the template
 * values, the undo step and the render requests to a finished render pass, then undoes it. Signals
 * go through the process-wide hub, so local receivers are used to end the connections with each
 * test.
 */
#include "panels/AggregatedPropertiesWidget.h"
#include "panels/ColorControl.h"
#include "panels/LineAdvancedControl.h"
#include "panels/LineControl.h"
#include "panels/TemplateControlWidget.h"
#include "panels/TemplatesParamsWidget.h"
#include "panels/vPropertiesController.h"

#include "WidgetPagesSupport.h"

#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "strokes/vStrokesProcessor.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QSpinBox>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// The first of the eight group codes, which lie 0x10000 apart; it builds LineAdvancedControl
// editors.
constexpr uint Continuity = 0x2010000;

// t1 and t2 share their continuity values, t3 differs.
struct ThreeTemplates
{
    ThreeTemplates()
    {
        // Both limits are set on all three templates, so the change to the third one below is the
        // only continuity difference between them. The templates also differ in the arguments
        // linearTemplate got, which must not split the group.
        for (const vxGraphics &t : mesh.templates) {
            templ(t)->uplimit = 127;
            templ(t)->downlimit = 227;
        }
        templ(mesh.templates[2])->uplimit = 100;
        selection = GraphicsGroupData::create(
            {mesh.templates[0], mesh.templates[1], mesh.templates[2]});
    }
    // The order matters: mesh is initialised from recording, and the constructor body then builds
    // selection from the templates of mesh.
    RecordingCanvas recording;
    TemplateMesh mesh{recording, 3};
    vxGraphics selection;
};

QList<vxGraphics> rowObjects(const TemplateControlWidget *row)
{
    return row->objectList();
}

} // namespace

TEST(WidgetAggregation, OneControlPerCodeLoadedFromTheTemplateMetFirst)
{
    ThreeTemplates fixture;
    // The two sharing templates differ where continuity does not look: the first loads.
    templ(fixture.mesh.templates[0])->invert_cont = false;
    QWidget parent;
    QList<QWidget *> controls;
    QMultiMap<QWidget *, TGraphicsBase> objects;
    vPropertiesController controller;
    ASSERT_TRUE(
        controller.buildWidgets(fixture.selection, Continuity, &parent, controls, objects));
    ASSERT_EQ(controls.size(), 2);
    auto *shared = qobject_cast<LineAdvancedControl *>(controls[0]);
    auto *single = qobject_cast<LineAdvancedControl *>(controls[1]);
    ASSERT_TRUE(shared && single);
    EXPECT_EQ(shared->parent(), &parent);
    // QMultiMap::values returns the latest insertion first, so templates[1] leads here although
    // templates[0] was met first. The control's own objectList keeps the order of meeting, and its
    // first entry is the one whose values are loaded.
    EXPECT_EQ(objects.values(shared),
              QList<TGraphicsBase>({fixture.mesh.templates[1], fixture.mesh.templates[0]}))
        << "the template filed last comes first";
    EXPECT_EQ(shared->objectList().first(), fixture.mesh.templates[0]);
    EXPECT_EQ(objects.values(single), QList<TGraphicsBase>({fixture.mesh.templates[2]}));
    // The edit shows the upper limit counted from the other end: 255 - 100 = 155.
    EXPECT_EQ(single->upEdit->value(), 155);

    // The editing signals reach the render requests once per control.
    RenderRequests renders;
    // The shared control stands for two templates, yet each signal must give one request, not one
    // per template.
    emit shared->notifier.editingStarted(shared);
    emit shared->notifier.editingFinished(shared);
    EXPECT_EQ(renders.breaks, 1);
    EXPECT_EQ(renders.starts, 1);

    // 0x2090000 is one step past the last of the eight group codes. The call must return false and
    // leave the list empty.
    QList<QWidget *> none;
    EXPECT_FALSE(controller.buildWidgets(fixture.selection, 0x2090000, &parent, none, objects));
    EXPECT_TRUE(none.isEmpty());
}

TEST(WidgetAggregation, AnyLockedTemplateDisablesItsControl)
{
    // Colour codes have no lock term: a locked and an unlocked template share one control, which
    // would write into the locked one. The locked one is met first here.
    ThreeTemplates fixture;
    fixture.mesh.templates[0]->locked = true;
    QWidget parent;
    QList<QWidget *> controls;
    QMultiMap<QWidget *, TGraphicsBase> objects;
    vPropertiesController controller;
    ASSERT_TRUE(controller.buildWidgets(fixture.selection, 0x2040000, &parent, controls, objects));
    ASSERT_EQ(controls.size(), 1);
    // The three templates differ in their continuity limits but not in what the colour control
    // compares, so a single control holds all of them.
    EXPECT_EQ(objects.values(controls[0]).size(), 3);
    EXPECT_FALSE(controls[0]->isEnabled());

    // Through the group: every control of the mesh is disabled.
    fixture.mesh.templates[0]->locked = false;
    // The templates themselves are unlocked now, so the lock has to be found on the mesh that
    // holds them.
    fixture.mesh.mesh->locked = true;
    QList<QWidget *> more;
    controller.buildWidgets(fixture.selection, Continuity, &parent, more, objects);
    for (QWidget *control : more)
        EXPECT_FALSE(control->isEnabled());
}

TEST(WidgetAggregation, EveryGroupMakesItsEditor)
{
    ThreeTemplates fixture;
    QWidget parent;
    const QStringList names = {QStringLiteral("LineAdvancedControl"),
                               QStringLiteral("ThicknessAdvancedControl"),
                               QStringLiteral("LineStyleControl"), QStringLiteral("ColorControl"),
                               QStringLiteral("DashedLineAdvancedControl"),
                               QStringLiteral("BasreliefControl"),
                               QStringLiteral("TemplatesParamsWidget"),
                               QStringLiteral("MaskPropertiesWidget")};
    for (int group = 0; group < 8; ++group) {
        QList<QWidget *> controls;
        QMultiMap<QWidget *, TGraphicsBase> objects;
        vPropertiesController controller;
        // The loop index selects both code and class name: group 3 gives 0x2010000 + 0x30000 =
        // 0x2040000, which must build the ColorControl at names[3]. The order of names is
        // therefore the order of the codes.
        const uint code = 0x2010000u + 0x10000u * uint(group);
        ASSERT_TRUE(controller.buildWidgets(fixture.selection, code, &parent, controls, objects))
            << std::hex << code;
        EXPECT_EQ(QString::fromLatin1(controls[0]->metaObject()->className()), names[group]);
    }
}

TEST(AggregatedPropertiesWidget, RowsCarryTheirTemplatesAndAnEmptySelectionClears)
{
    ThreeTemplates fixture;
    AggregatedPropertiesWidget page(fixture.selection, int(Continuity));
    showWindow(&page, QSize(320, 200));
    const QList<TemplateControlWidget *> rows =
        page.scrollGroup->widget()->findChildren<TemplateControlWidget *>();
    ASSERT_EQ(rows.size(), 2);
    // The row of the two agreeing templates comes first because templates[0] is met first; the
    // third template has a row to itself.
    EXPECT_EQ(rowObjects(rows[0]).size(), 2);
    EXPECT_EQ(rowObjects(rows[1]).size(), 1);
    EXPECT_EQ(rows[0]->maximumHeight(), page.controlList()[0]->maximumHeight());
    // Each row holds its control and the rows stand in the controls' order, top to bottom.
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(page.controlList()[i]->parentWidget(), rows[i]) << i;
    EXPECT_LT(rows[0]->geometry().bottom(), rows[1]->geometry().top());
    savePageGrab(&page, QStringLiteral("continuity-page.png"));

    // The canvas's selection is empty: the page empties and builds nothing.
    page._selection_changed();
    EXPECT_TRUE(page.scrollGroup->widget()->findChildren<TemplateControlWidget *>().isEmpty());
}

// Building a page queues no layout request for its rows or their controls (Qt would walk the
// whole queue of pending events to merge each one); shown, the page still lays every row out.
TEST(AggregatedPropertiesWidget, RowsAreBuiltWithoutLayoutRequestsAndLaidOutWhenShown)
{
    struct LayoutRequests : QObject
    {
        // Installed on the application object, the filter sees events for any widget before they
        // are delivered. It counts those for rows and line controls, and returns false so that
        // each event still reaches its receiver.
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::LayoutRequest &&
                (qobject_cast<TemplateControlWidget *>(watched) ||
                 qobject_cast<LineAdvancedControl *>(watched)))
                ++count;
            return false;
        }
        int count = 0;
    } requests;
    ThreeTemplates fixture;
    // Empties the queue of whatever the fixture posted, so that only the building of the page can
    // add to the count.
    QCoreApplication::sendPostedEvents();
    qApp->installEventFilter(&requests);
    AggregatedPropertiesWidget page(fixture.selection, int(Continuity));
    // Delivers just the queued layout requests, for any receiver, so that the filter can see them
    // without an event loop running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(requests.count, 0);
    // Showing the page may cause layout requests of its own, so the filter comes off first.
    qApp->removeEventFilter(&requests);

    showWindow(&page, QSize(320, 200));
    const QList<TemplateControlWidget *> rows =
        page.scrollGroup->widget()->findChildren<TemplateControlWidget *>();
    ASSERT_EQ(rows.size(), 2);
    for (int i = 0; i < rows.size(); ++i) {
        QWidget *control = page.controlList()[i];
        EXPECT_GE(rows[i]->height(), 26) << i;
        // The control fills its row after the eye button, and its edits and bar have room.
        EXPECT_TRUE(rows[i]->rect().contains(control->geometry())) << i;
        EXPECT_GT(control->width(), rows[i]->width() / 2) << i;
        auto *line = qobject_cast<LineAdvancedControl *>(control);
        ASSERT_NE(line, nullptr);
        EXPECT_GT(line->lineControl->width(), 0) << i;
        // The parts must stand from left to right without overlap: lower edit, bar, upper edit.
        EXPECT_LT(line->downEdit->geometry().right(), line->lineControl->geometry().left()) << i;
        EXPECT_LT(line->lineControl->geometry().right(), line->upEdit->geometry().left()) << i;
    }
}

TEST(AggregatedPropertiesWidget, WithoutACanvasSelectionChangesGiveAnEmptyPage)
{
    // This template is put in no mesh or document, so the page cannot reach a canvas through it. A
    // refresh then keeps the control, while a selection change still empties the page.
    const vxGraphics t = linearTemplate(2, 0);
    AggregatedPropertiesWidget page(GraphicsGroupData::create({t}), int(Continuity));
    ASSERT_EQ(page.controlList().size(), 1);
    page.refreshProperties();
    EXPECT_EQ(page.controlList().size(), 1) << "no canvas: the page stays";
    page._selection_changed();
    EXPECT_TRUE(page.controlList().isEmpty());
}

namespace {

struct PagesFixture : ::testing::Test
{
    void SetUp() override { showWindow(&page, QSize(360, 300)); }

    int entryOf(uint id) const { return page.propertiesCombo->findData(id, Qt::UserRole); }
    // Steps through the combo box by key, so the entries in between become current on the way. The
    // id must be present: findData returns -1 for a missing one, and the Up loop would never reach
    // that index.
    void choose(uint id)
    {
        const int target = entryOf(id);
        page.propertiesCombo->setFocus();
        while (page.propertiesCombo->currentIndex() < target)
            QTest::keyClick(page.propertiesCombo, Qt::Key_Down);
        while (page.propertiesCombo->currentIndex() > target)
            QTest::keyClick(page.propertiesCombo, Qt::Key_Up);
    }

    // Declared before page, so the templates outlive the widget that edits them.
    ThreeTemplates fixture;
    PropertiesWidget page;
};

} // namespace

TEST_F(PagesFixture, EndToEndADragInTheBreakPageIsOneStepAndOneRender)
{
    // Declared before receiver, so the connections that use the processor are gone before it is
    // destroyed.
    vStrokesProcessor processor;
    processor.start();
    QObject receiver;
    int finished = 0;
    // The queued connection runs the lambda on the thread of receiver, which is this one, so the
    // plain int is never touched by the render thread.
    QObject::connect(
        vEnvironment::instance(), &vEnvironment::renderingFinished, &receiver,
        [&finished](bool) { ++finished; }, Qt::QueuedConnection);
    // The render thread follows the hub as the program wires it.
    QObject::connect(vEnvironment::instance(), &vEnvironment::startRender, &receiver,
                     [&processor] { processor.onStartRendering(false); });
    // The queued count only arrives while events are processed, so the wait has to pump them
    // instead of sleeping. It gives up after 20 seconds and returns false if the count has not
    // passed before.
    const auto waitForRender = [&finished](int before) {
        QElapsedTimer waited;
        waited.start();
        while (finished == before && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return finished > before;
    };
    // One full pass runs first, so the pass awaited later is the one that the drag started.
    processor.onStartRendering(false);
    ASSERT_TRUE(waitForRender(0));

    page._selection_group_changed(fixture.selection);
    EXPECT_TRUE(page.headerPanel->isVisible());
    ASSERT_EQ(page.propertiesCombo->count(), 12);
    int empty = 0;
    for (int i = 0; i < page.propertiesCombo->count(); ++i) {
        const uint id = page.propertiesCombo->itemData(i).toUInt();
        // The bool adds 1 for each entry without text. Together with the check in the loop, a
        // total of 2 means that 0x2070000 and 0x2080000 are the only unnamed ones.
        empty += page.propertiesCombo->itemText(i).isEmpty();
        if (id == 0x2070000u || id == 0x2080000u) {
            EXPECT_TRUE(page.propertiesCombo->itemText(i).isEmpty());
        }
    }
    EXPECT_EQ(empty, 2);
    choose(Continuity);
    EXPECT_EQ(page.propertiesCombo->currentText(), QStringLiteral("Break of line"));
    AggregatedPropertiesWidget *group = page.groupPage();
    ASSERT_TRUE(group);
    const QList<TemplateControlWidget *> rows =
        group->scrollGroup->widget()->findChildren<TemplateControlWidget *>();
    ASSERT_EQ(rows.size(), 2);
    const QImage badgeTwo = TemplateControlWidget::countBadge(2).toImage();
    const QImage badgeOne = TemplateControlWidget::countBadge(1).toImage();
    // The icon is compared pixel by pixel with a freshly drawn badge, so the row's count is
    // checked as the user sees it.
    EXPECT_EQ(rows[0]->previewButton->icon().pixmap(badgeTwo.size()).toImage(), badgeTwo);
    EXPECT_EQ(rows[1]->previewButton->icon().pixmap(badgeOne.size()).toImage(), badgeOne);
    savePageGrab(&page, QStringLiteral("properties-break-of-line.png"));

    auto *control = qobject_cast<LineAdvancedControl *>(group->controlList()[0]);
    ASSERT_TRUE(control);
    RenderRequests renders;
    // Taken before the drag, because the release starts the pass and its end could be counted
    // before a later reading.
    const int rendersBefore = finished;
    QWidget *handle = control->lineControl->upButton;
    const QPoint start(5, 10);
    pressOn(handle, start);
    moveTo(handle, start + QPoint(25, 0));
    EXPECT_EQ(renders.breaks, 1) << "the render breaks at the first move";
    EXPECT_EQ(renders.starts, 0);
    moveTo(handle, start + QPoint(30, 0));
    EXPECT_EQ(renders.breaks, 1);
    releaseOn(handle, start + QPoint(30, 0));
    // Two moves and a release must leave a single undo step, recorded by the fixture's connection
    // to storeUndoData.
    ASSERT_EQ(fixture.recording.stack()->count(), 1);
    EXPECT_EQ(fixture.recording.stack()->text(0), QStringLiteral("edit break"));
    EXPECT_EQ(renders.starts, 1);
    const int edited = templ(fixture.mesh.templates[0])->uplimit;
    // Only the direction is checked. moveTo maps from where the handle stands at the time of the
    // call, and the handle follows its value, so the second move goes further than 30 pixels from
    // the press.
    EXPECT_LT(edited, 127);
    EXPECT_EQ(templ(fixture.mesh.templates[1])->uplimit, edited);
    EXPECT_EQ(templ(fixture.mesh.templates[2])->uplimit, 100);
    ASSERT_TRUE(waitForRender(rendersBefore)) << "the pass ends";
    {
        // The pass's flags are read as the GUI thread reads the tree: under the guard.
        DocumentGuard::Hold hold(DocumentGuard::Read);
        // The hold ends with this block, before undo writes to the templates again.
        for (const vxGraphics &t : fixture.mesh.templates)
            EXPECT_FALSE(templ(t)->needsRender());
    }
    // One undo must restore both templates, since the drag wrote the two of them in one step.
    fixture.recording.canvas->undo();
    EXPECT_EQ(templ(fixture.mesh.templates[0])->uplimit, 127);
    EXPECT_EQ(templ(fixture.mesh.templates[1])->uplimit, 127);
}

TEST_F(PagesFixture, TheCurrentEntryAgainDoesNothingAndParametersAndMaskShowPageZero)
{
    page._selection_group_changed(fixture.selection);
    choose(Continuity);
    AggregatedPropertiesWidget *shown = page.groupPage();
    ASSERT_TRUE(shown);
    QSignalSpy cleared(vEnvironment::instance(), &vEnvironment::clearPreviewSelection);
    // The slot is called directly with the index already current, as the combo box itself would
    // send no change. The same page pointer and a silent spy show that nothing was rebuilt.
    page.on_propertiesCombo_currentIndexChanged(page.propertiesCombo->currentIndex());
    EXPECT_EQ(page.groupPage(), shown);
    EXPECT_EQ(cleared.count(), 0);

    // The first two codes do have editors in the controller, but this widget shows page 0 for
    // them. Starting each round from 0x2040000 makes sure that there is a group page to be
    // removed.
    for (uint id : {0x2070000u, 0x2080000u, 0x11000001u}) {
        choose(0x2040000); // another kind's page first
        ASSERT_TRUE(page.groupPage());
        choose(id);
        EXPECT_EQ(page.stackedWidget->currentIndex(), 0) << std::hex << id;
        EXPECT_FALSE(page.groupPage());
    }
}

TEST_F(PagesFixture, OneTemplateHidesTheHeaderAndKeepsTheComboTwoRefillIt)
{
    page._selection_group_changed(fixture.selection);
    choose(0x2050000);
    const int entries = page.propertiesCombo->count();
    // A single template hides the header but must not clear the combo box, because its current
    // entry still decides what is shown.
    page._selection_group_changed(GraphicsGroupData::create({fixture.mesh.templates[0]}));
    EXPECT_FALSE(page.headerPanel->isVisible());
    EXPECT_EQ(page.propertiesCombo->count(), entries);
    EXPECT_EQ(page.propertiesCombo->currentText(), QStringLiteral("Dashed line"));

    QSignalSpy cleared(vEnvironment::instance(), &vEnvironment::clearPreviewSelection);
    // Two templates fill the combo box again, and the refill must find 0x2050000 instead of
    // falling back to the first entry.
    page._selection_group_changed(
        GraphicsGroupData::create({fixture.mesh.templates[0], fixture.mesh.templates[2]}));
    EXPECT_TRUE(page.headerPanel->isVisible());
    EXPECT_EQ(page.propertiesCombo->count(), 12);
    EXPECT_EQ(page.currentId(), 0x2050000u) << "the chosen kind stays chosen";
    ASSERT_TRUE(page.groupPage());
    EXPECT_EQ(page.groupPage()->groupCode(), 0x2050000);

    // A null group returns to page 0. The empty but existing group after it must also clear the
    // combo box.
    page._selection_group_changed(TGraphicsGroup());
    EXPECT_EQ(page.stackedWidget->currentIndex(), 0);
    page._selection_group_changed(GraphicsGroupData::create());
    EXPECT_EQ(page.propertiesCombo->count(), 0);
}
