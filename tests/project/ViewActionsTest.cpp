/*
 * Drives the project handler by direct calls and by signals emitted on the vEnvironment hub, then
 * reads the outcome from the object tree, the undo stack, the source image globals and signal
 * spies. A spy records only what is sent after it was made, so it has to stand before the action
 * it watches. The checks follow the emit at once, with no event loop in between, so the handler
 * has to answer inside the call. The hub and the source image globals outlive a test, so tests set
 * the state they rely on and some put it back at the end.
 */
#include "ProjectFixture.h"

#include "model/DocumentGuard.h"
#include "project/ProjectFormat.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "tests/support/PassGate.h"

#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QUndoStack>
#include <QUrl>
#include <QWidget>

// The handler remembers its level apart from the opacity itself. Writing 0.4 past the handler
// makes a skipped write visible: asking for the strong level again leaves 0.4, while each later
// call changes the level and writes 0.25, 0.5 and 0.9 in turn.
TEST(ViewActions, OverlayLevelsSetTheOpacityOnlyWhenTheLevelChanges)
{
    HandlerFixture f;
    f.install(fixtureDocument());
    const vxGraphics root = f.canvas->model();
    QSignalSpy visibility(vEnvironment::instance(), SIGNAL(sourceVisibleChanged(bool)));

    // Right after start the level is already strong: the opacity is not set again.
    setSourceImageOpacity(0.4);
    // Strokes and picture are both switched off first, because asking for an overlay has to show
    // the two of them even when the level, and so the opacity, stays the same.
    root->visible = false;
    setSourceImageVisible(false);
    f.handler->setSourceOverlayStrong();
    EXPECT_DOUBLE_EQ(sourceImageOpacity, 0.4);
    EXPECT_TRUE(root->visible);
    EXPECT_TRUE(sourceImageVisible);

    f.handler->setSourceOverlayLight();
    EXPECT_DOUBLE_EQ(sourceImageOpacity, 0.25);
    EXPECT_EQ(f.handler->sourceOverlayLevel(), 1);
    f.handler->setSourceOverlayMiddle();
    EXPECT_DOUBLE_EQ(sourceImageOpacity, 0.5);
    // The same call that left 0.4 alone above now comes from the middle level, so it is a real
    // change and writes 0.9.
    f.handler->setSourceOverlayStrong();
    EXPECT_DOUBLE_EQ(sourceImageOpacity, 0.9);
    EXPECT_EQ(f.handler->sourceOverlayLevel(), 3);
    EXPECT_GT(visibility.count(), 0);
}

// An opened project sets the strong overlay while its first pass may keep the tree for seconds
// inside one template: with the strokes shown already, the overlay does not wait for the pass.
TEST(ViewActions, AnOverlayLevelWithTheStrokesShownDoesNotWaitForAPassKeepingTheTree)
{
    HandlerFixture f;
    f.install(fixtureDocument());
    // The case depends on this: a hidden root would have to be written to, and that is a change in
    // the tree the pass is keeping.
    ASSERT_TRUE(f.canvas->model()->visible);
    // Going to the middle first makes the later strong call a real change of level. From the start
    // level it would leave the opacity alone, and the 0.9 below would prove nothing.
    f.handler->setSourceOverlayMiddle();

    TreeKeptByAPass pass;
    f.handler->setSourceOverlayStrong();
    // This has to be read before leave(), while the answer still tells something: if the overlay
    // call had waited for the tree, the pass would be out of it by the time the call returned.
    const bool answeredInside = pass.isInside();
    pass.leave();
    EXPECT_TRUE(answeredInside) << "the overlay waited for the pass to leave the tree";
    EXPECT_EQ(f.handler->sourceOverlayLevel(), 3);
    EXPECT_DOUBLE_EQ(sourceImageOpacity, 0.9);
    EXPECT_TRUE(f.canvas->model()->visible);
}

// The opacity setter reports whether the opacity is above zero, not the state of the flag. Hiding
// reports false, 0.25 reports true although sourceImageVisible stays false, and 0.0 reports false
// again. A repaint goes out with each of the three calls, hence the count of 3 on both spies.
TEST(ViewActions, SourceOpacitySetterReportsAboveZeroAndLeavesTheFlag)
{
    QSignalSpy visibility(vEnvironment::instance(), SIGNAL(sourceVisibleChanged(bool)));
    QSignalSpy repaint(vEnvironment::instance(), SIGNAL(updateWorkspace()));
    setSourceImageVisible(false);
    setSourceImageOpacity(0.25);
    EXPECT_FALSE(sourceImageVisible);
    setSourceImageOpacity(0.0);
    // The indexed reads below need three entries, so a shorter list has to end the test here.
    ASSERT_EQ(visibility.count(), 3);
    EXPECT_FALSE(visibility.at(0).at(0).toBool());
    EXPECT_TRUE(visibility.at(1).at(0).toBool());
    EXPECT_FALSE(visibility.at(2).at(0).toBool());
    EXPECT_EQ(repaint.count(), 3);
    // Both values are globals, so the picture is left shown at 0.9, the opacity of the strong
    // level.
    setSourceImageVisible(true);
    setSourceImageOpacity(0.9);
}

// Strokes off shows the picture so that the page is not empty; strokes on again leave the picture
// as it was before: a photograph shown under the strokes stays shown.
TEST(ViewActions, StrokesToggleShowsTheSourceWhileOffAndGivesItBackAfter)
{
    HandlerFixture f;
    f.install(fixtureDocument());
    const vxGraphics root = f.canvas->model();
    // Both start states run on one handler, so what it remembered in the first round must not leak
    // into the second. Starting hidden, the picture goes false, true, false; starting shown, it
    // stays true throughout. Simply hiding the picture when the strokes return would pass the
    // first round and fail the second.
    for (bool sourceBefore : {false, true}) {
        SCOPED_TRACE(sourceBefore);
        root->visible = true;
        setSourceImageVisible(sourceBefore);
        f.handler->toggleStrokes();
        EXPECT_FALSE(root->visible);
        EXPECT_TRUE(sourceImageVisible);
        f.handler->toggleStrokes();
        EXPECT_TRUE(root->visible);
        EXPECT_EQ(sourceImageVisible, sourceBefore);
    }
    setSourceImageVisible(false);
    f.handler->toggleSourceImage();
    EXPECT_TRUE(sourceImageVisible);
    f.handler->toggleSourceImage();
    EXPECT_FALSE(sourceImageVisible);
    setSourceImageVisible(true);
}

// The flag is written straight into the section: listeners get one previewChanged, but the undo
// stack stays empty and the document does not count as modified, so undo cannot take this setting
// back.
TEST(ViewActions, FusionOfTemplatesWritesTheSelectedSectionWithoutHistory)
{
    HandlerFixture f;
    f.install(fixtureDocument());
    const vxGraphics nested = groupOf(f.canvas->model())->childAt(1);
    // Made before the call without a selection, so the single report counted below also shows that
    // this first call announced nothing.
    QSignalSpy previews(vEnvironment::instance(), SIGNAL(previewChanged(TGraphicsBase)));

    f.handler->setFusionOfTemplates(true); // nothing selected
    EXPECT_FALSE(LrSectionData::fusionOfTemplates(nested));

    f.canvas->setSelected(nested, true, false);
    f.handler->setFusionOfTemplates(true);
    EXPECT_TRUE(LrSectionData::fusionOfTemplates(nested));
    EXPECT_EQ(previews.count(), 1);
    EXPECT_EQ(f.canvas->undoStack()->count(), 0);
    EXPECT_FALSE(f.canvas->isModified());

    // A strokes group selected instead: nothing.
    f.canvas->unselectAll(false);
    // This group is a child of the section whose flag is set. If the handler climbed from the
    // selected object to its parent, the false below would clear that flag; it stays true because
    // the section itself is not selected.
    f.canvas->setSelected(groupOf(nested)->childAt(0), true, false);
    f.handler->setFusionOfTemplates(false);
    EXPECT_TRUE(LrSectionData::fusionOfTemplates(nested));
}

// File drops -----------------------------------------------------------------------------------

namespace {

// One row of the drop table. The content comes as a function that fills a QMimeData made by the
// loop, because QMimeData is a QObject and cannot be copied into a table.
struct Drop
{
    const char *name;
    std::function<void(QMimeData &, const QTemporaryDir &)> fill;
    bool handled;
    const char *signal; // the hub's announcement, or null
};

} // namespace

TEST(FileDrops, DropsFollowTheFilterRules)
{
    QTemporaryDir dir;
    // Returns a filler that turns names into addresses: those starting with "http" stay remote,
    // the others become paths inside the temporary folder. No such file is created, so the outcome
    // rests on the name and the number of files. The names are captured by value because the
    // filler runs long after this call has ended.
    const auto urls = [](QStringList names) {
        return [names](QMimeData &data, const QTemporaryDir &d) {
            QList<QUrl> list;
            for (const QString &n : names)
                list << (n.startsWith(QLatin1String("http")) ? QUrl(n)
                                                             : QUrl::fromLocalFile(d.filePath(n)));
            data.setUrls(list);
        };
    };
    const Drop drops[] = {
        {"picture in capitals", urls({QStringLiteral("photo.PNG")}), true,
         SIGNAL(imageDroppedToWorkspace(QString))},
        {"project in capitals", urls({QStringLiteral("work.KVRX")}), true,
         SIGNAL(openProjectRequest(QString))},
        {"older project", urls({QStringLiteral("work.tzp")}), true,
         SIGNAL(openProjectRequest(QString))},
        {"two files", urls({QStringLiteral("a.png"), QStringLiteral("b.png")}), false, nullptr},
        {"remote file", urls({QStringLiteral("http://example.invalid/a.png")}), false, nullptr},
        {"other suffix", urls({QStringLiteral("notes.txt")}), false, nullptr},
        {"image data",
         [](QMimeData &data, const QTemporaryDir &) { data.setImageData(gradientImage(8)); }, true,
         SIGNAL(imageObjectDroppedToWorkspace(QImage))},
        {"plain text", [](QMimeData &data, const QTemporaryDir &) { data.setText("x"); }, false,
         nullptr},
    };

    HandlerFixture f;
    // Qt hands drag events only to widgets that take drops, and the filter sees them on the way.
    QWidget target;
    target.setAcceptDrops(true);
    for (const Drop &d : drops) {
        SCOPED_TRACE(d.name);
        QMimeData data;
        d.fill(data, dir);
        QSignalSpy pictures(vEnvironment::instance(), SIGNAL(imageDroppedToWorkspace(QString)));
        QSignalSpy projects(vEnvironment::instance(), SIGNAL(openProjectRequest(QString)));
        QSignalSpy images(vEnvironment::instance(), SIGNAL(imageObjectDroppedToWorkspace(QImage)));

        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        // Entering is judged more loosely than dropping. Two files, a remote file and a text file
        // are accepted here, since they carry addresses, and are refused at the drop below; plain
        // text is refused at both.
        const bool wanted = data.hasUrls() || data.hasImage();
        EXPECT_EQ(enter.isAccepted(), wanted);

        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starting from not accepted, a true afterwards has to come from the handler's filter, as
        // the drop code of a bare QWidget does nothing.
        drop.setAccepted(false);
        QCoreApplication::sendEvent(&target, &drop);
        EXPECT_EQ(drop.isAccepted(), d.handled);
        // The three counters are added up so that one drop announced in two ways would give 2 and
        // fail.
        const int announced = pictures.count() + projects.count() + images.count();
        EXPECT_EQ(announced, d.signal ? 1 : 0);
        // The QByteArray makes this a comparison of the text and not of two pointers. A null
        // signal counts as unequal, so refused rows skip the block.
        if (d.signal == QByteArray(SIGNAL(openProjectRequest(QString)))) {
            ASSERT_EQ(projects.count(), 1);
            EXPECT_TRUE(QFileInfo(projects.first().at(0).toString()).isAbsolute());
            // Dropped on the window or opened by name, a KVRX file is the same project.
            const QString path = projects.first().at(0).toString();
            EXPECT_TRUE(projectFormatOf(path) != ProjectFormat::None);
        }
    }

    // While drops are disabled (the wizard is open) nothing is handled.
    f.handler->disableFileDrops();
    // The same kind of file was handled in the loop above, so the silence here comes from the
    // switch and not from the name.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.kvrx")))});
    QSignalSpy projects(vEnvironment::instance(), SIGNAL(openProjectRequest(QString)));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(&target, &drop);
    EXPECT_TRUE(projects.isEmpty());
    f.handler->enableFileDrops();
}

TEST(ProjectHandler, FetchActionsLeavesOutRecentFilesHiddenAndSeparators)
{
    HandlerFixture f;
    QAction open(QStringLiteral("Open"));
    QAction hidden(QStringLiteral("Hidden"));
    hidden.setVisible(false);
    QAction separator;
    separator.setSeparator(true);
    // Neither hidden nor a separator, but without a text, which is reason enough to be left out.
    QAction empty;
    // The entry inside shows that the whole submenu is skipped: if just its own action were
    // dropped, "inside recent" would still turn up in the result.
    QMenu recentMenu;
    recentMenu.addAction(QStringLiteral("inside recent"));
    QAction *recent = recentMenu.menuAction();
    recent->setText(QStringLiteral("Recent Files"));
    QMenu view;
    QAction *strokes = view.addAction(QStringLiteral("Strokes"));
    QAction *viewAction = view.menuAction();
    viewAction->setText(QStringLiteral("View"));

    QList<QAction *> out;
    // The result does not keep the order of the input. View is passed first, yet Open comes out
    // ahead of it: plain actions go first, then a submenu's action followed by its entries.
    f.handler->fetchActions({viewAction, &open, &hidden, &separator, &empty, recent}, &out);
    EXPECT_EQ(out, (QList<QAction *>{&open, viewAction, strokes}));
}

TEST(ProjectHandler, PageColourComesFromTheStoreOrIsWhite)
{
    HandlerFixture f;
    // QSettings objects with the same two names share their values within a process, so what is
    // written here can be read by another such object without a sync. The signal then makes the
    // handler take up the colour again.
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    store.setValue(QStringLiteral("project_back_color"), QStringLiteral("#203040"));
    emit vEnvironment::instance()->parameterChanged(0);
    EXPECT_EQ(f.canvas->background().as<BackgroundData>()->color(), QColor("#203040"));
    // This sets up the second case and also cleans up: the store outlives the process, and a key
    // left behind would colour the page in later runs.
    store.remove(QStringLiteral("project_back_color"));
    emit vEnvironment::instance()->parameterChanged(0);
    EXPECT_EQ(f.canvas->background().as<BackgroundData>()->color(), QColor(Qt::white));
}

// A second call returns the existing handler and ignores the canvas it is given. Deleting the
// handler clears instance(), so no dangling pointer is handed out afterwards.
TEST(ProjectHandler, CreateInstanceKeepsTheFirst)
{
    vGLWidget first;
    vGLWidget second;
    vProjectHandler *handler = vProjectHandler::createInstance(&first);
    EXPECT_EQ(vProjectHandler::createInstance(&second), handler);
    EXPECT_EQ(vProjectHandler::instance()->canvas(), &first);
    delete handler;
    EXPECT_EQ(vProjectHandler::instance(), nullptr);
    // The hub outlives the two local widgets, so its pointers are cleared before they go out of
    // scope.
    vEnvironment::instance()->setGLWidget(nullptr, nullptr);
}

TEST(ProjectHandler, PinAndTransparencyRequestsWriteTheSelectedObjects)
{
    HandlerFixture f;
    f.install(fixtureDocument());
    const vxGraphics nested = groupOf(f.canvas->model())->childAt(1);
    const vxGraphics mesh = groupOf(f.canvas->model())->childAt(0);
    StrokesGroupData *strokes = StrokesGroupData::fromHandle(mesh);
    ASSERT_TRUE(strokes);
    f.canvas->setSelected(nested, true, false);
    f.canvas->setSelected(mesh, true, false);
    // The selection is gathered after both marks are set, so that the requests below reach the
    // section as well as the strokes group.
    f.canvas->accumulateSelection();

    emit vEnvironment::instance()->pinSelectedRequest(false);
    EXPECT_FALSE(strokes->joined_mask);

    // Both fields are set by hand so that the request has something to change. A real change of
    // transparency also marks the mask dirty.
    strokes->is_transparent = false;
    strokes->maskDirty = false;
    emit vEnvironment::instance()->maskTransparentRequest(true);
    EXPECT_TRUE(LrSectionData::isTransparent(nested));
    EXPECT_TRUE(strokes->is_transparent);
    EXPECT_TRUE(strokes->maskDirty);
    // Already transparent: the mask is left alone.
    strokes->maskDirty = false;
    emit vEnvironment::instance()->maskTransparentRequest(true);
    EXPECT_FALSE(strokes->maskDirty);
}

TEST(ProjectHandler, UnselectAllPreviewClearsTheTemplates)
{
    HandlerFixture f;
    f.install(fixtureDocument());
    const vxGraphics mesh = groupOf(f.canvas->model())->childAt(0);
    const vxGraphics linear = groupOf(mesh)->childAt(1);
    linear->selected = true;
    linear->setBoolProperty(0x11000021u, true);
    emit vEnvironment::instance()->unselectAllPreview();
    EXPECT_FALSE(linear->selected);
    // Read with true as the fallback, so a false can only come from a stored value: the property
    // was written and not just left unset. The template lies two levels below the root, so the
    // clearing has to go down the tree.
    EXPECT_FALSE(linear->boolProperty(0x11000021u, true));
}

// The panels' edits reach the stack only through the hub's two requests, which the handler turns
// into one undoable property edit each.
TEST(ViewActions, PropertyRequestsOfThePanelsBecomeUndoableEdits)
{
    HandlerFixture f;
    f.install(fixtureDocument());
    const vxGraphics mesh = groupOf(f.canvas->model())->childList().first();
    const vxGraphics linear = groupOf(mesh)->childList().first();
    const double before = linear->doubleProperty(PropertyIds::Interval, -1.0);
    QUndoStack *stack = f.canvas->undoStack();
    const int steps = stack->count();

    emit vEnvironment::instance()->changePropertyDoubleRequest(7, PropertyIds::Interval,
                                                               before + 1.0, {linear});
    // With steps entries before, the new one has the index steps, which the next line reads;
    // without it there would be no text to check.
    ASSERT_EQ(stack->count(), steps + 1);
    EXPECT_TRUE(stack->text(steps).startsWith(QStringLiteral("edit ")));
    EXPECT_DOUBLE_EQ(linear->doubleProperty(PropertyIds::Interval, -1.0), before + 1.0);
    f.canvas->undo();
    EXPECT_DOUBLE_EQ(linear->doubleProperty(PropertyIds::Interval, -1.0), before);

    emit vEnvironment::instance()->changePropertyIntRequest(7, PropertyIds::ColorMode, 1,
                                                            {linear});
    // The undone edit was still on the stack until this one was pushed, which drops it, as a
    // QUndoStack does with undone commands. The last entry is therefore looked up from the current
    // count.
    EXPECT_EQ(stack->text(stack->count() - 1), QStringLiteral("edit color mode"));
}
