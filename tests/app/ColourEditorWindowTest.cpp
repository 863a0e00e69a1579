// The colour editor of the properties dock in the real window: a click on its palette circle runs
// the window's colour dialog, and the chosen colour reaches the template, the history and the
// strokes the canvas draws.

#include "app/MainWindow.h"
#include "app/QmlPanelHost.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "project/vProjectHandler.h"
#include "qmlbridge/vDataServer.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/app/MessageRecord.h"
#include "tests/app/ModalAnswer.h"
#include "tests/support/InkCompare.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDockWidget>
#include <QMessageBox>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace {

// Polls about every 30 ms and keeps the event loop running in between. The condition is evaluated
// once more for the result, so it runs again even after it has held: it must be repeatable, and
// anything it writes to outer variables comes from that last run.
bool waitFor(const std::function<bool()> &condition, int milliseconds = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds)
        QTest::qWait(30);
    return condition();
}

// Walks the visual children depth first. A hidden item cuts off its whole subtree, so editors that
// are built but not on show are not found.
void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (!item->isVisible())
        return;
    if (item->objectName() == name)
        found << item;
    for (QQuickItem *child : item->childItems())
        collect(child, name, found);
}

// Gives an invalid colour if the property is missing, which compares unequal to the colours the
// tests expect.
QColor colourOf(const vxGraphics &templ)
{
    return templ->property(PropertyIds::Color, QVariant()).value<QColor>();
}

// Holds a real main window with a small document in it, and the helpers that reach the properties
// dock. The tests act through the dock's own items and read the result from the template, the undo
// stack and the canvas.
struct ColourEditorWindow : ::testing::Test
{
    void SetUp() override
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // Cleared before the window is built, so that no stored setting shapes it, and once more
        // after it is destroyed, so that nothing it may have stored reaches the next test.
        QSettings("tessarin_config", "project_config").clear();
        window = std::make_unique<MainWindow>();
        window->resize(1200, 1100);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

        // A grey page, one mesh with one linear template over most of it.
        document = DocumentData::create(QSizeF(150.0, 110.0), 72.0);
        const vxGraphics model = DocumentData::model(document);
        QImage grey(400, 300, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        LrSectionData::setSourcePict(model, PictData::create(grey, 1.0, 1.0));
        mesh = FreeMeshData::create(QRectF(20, 20, 360, 260));
        linear = LinearStrokesTemplateData::create();
        {
            // The guard covers only the change of the tree. The block ends it before the document
            // goes to the canvas.
            DocumentGuard::Hold hold;
            mesh.as<GraphicsBaseData>()->appendChild(linear);
            model.as<GraphicsBaseData>()->appendChild(mesh);
        }
        canvas()->setDocument(document);
        vEnvironment::instance()->setModel(model);
        emit vEnvironment::instance()->showWorkspaceRequest();

        // The panel is a Quick view with a window of its own, not a widget to be found under the
        // main window, so it is recognised among all windows by its source.
        for (QWindow *each : QGuiApplication::allWindows()) {
            auto *quick = qobject_cast<QQuickView *>(each);
            if (quick && quick->source() == propertiesPanelSource())
                view = quick;
        }
        ASSERT_TRUE(view);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        server = window->findChild<vDataServer *>();
        ASSERT_TRUE(server);
        dock = window->findChild<QDockWidget *>(QStringLiteral("properties"));
        ASSERT_TRUE(dock);
        // The document as the user finds it: rendered once.
        vProjectHandler::instance()->doStartRendering(false);
    }

    void TearDown() override
    {
        // This also runs after a failed assertion in the set-up, when the window may not be on
        // show.
        if (window && window->isVisible()) {
            canvas()->setModified(false);
            window->close();
        }
        window.reset();
        QSettings("tessarin_config", "project_config").clear();
    }

    vGLWidget *canvas() const { return window->findChild<vGLWidget *>(); }
    QUndoStack *history() const { return canvas()->undoStack(); }

    // The one colour strip on show in the dock, once the dock has built it.
    QQuickItem *colourSlider() const
    {
        // Reset on every poll. Exactly one fully opaque strip counts: while old and new editors
        // stand side by side, or one is still fading, the search goes on. The result is null when
        // the time runs out.
        QQuickItem *slider = nullptr;
        waitFor([&] {
            QList<QQuickItem *> found;
            collect(view->rootObject(), QStringLiteral("colorSlider"), found);
            slider = found.size() == 1 && found.first()->opacity() == 1.0 ? found.first() : nullptr;
            return slider != nullptr;
        });
        return slider;
    }

    // Accepts null, so the result of a failed search can be passed straight in.
    QQuickItem *circleOf(QQuickItem *slider, const char *name) const
    {
        return slider ? slider->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
    }

    void select(const vxGraphics &object)
    {
        // The server selects by object id, so one is made if the object has none yet. The wait
        // lets the dock build its editors for the new selection.
        server->setSelected(int(object->ensureObjectId()), true, vDataServer::SelectOne);
        QTest::qWait(300);
    }

    void click(QQuickItem *item)
    {
        // The view receives the click in its own coordinates, which are those of the scene, so the
        // item's middle is mapped there first.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Waits until the template's strokes are made for its present values.
    bool waitUntilRendered(const vxGraphics &templ)
    {
        vStrokesProcessor &renderer = vProjectHandler::instance()->renderThread();
        return waitFor(
            [&] {
                // A pending timer or an armed renderer means that a pass is still to come. The
                // guard is taken only after that, for reading, and is released on return, so it is
                // not held while the event loop runs between two polls.
                if (vProjectHandler::instance()->isRenderTimerActive() || renderer.isArmed())
                    return false;
                DocumentGuard::Hold read(DocumentGuard::Read);
                return !StrokesTemplateData::fromHandle(templ)->needsRender();
            },
            30000);
    }

    std::unique_ptr<MainWindow> window;
    QQuickView *view = nullptr;
    vDataServer *server = nullptr;
    QDockWidget *dock = nullptr;
    vxGraphics document, mesh, linear;
};

TEST_F(ColourEditorWindow, PaletteCircleSetsTheTemplatesColourAsOneStepAndTheCanvasDrawsIt)
{
    MessageRecord messages;
    select(linear);
    QQuickItem *slider = colourSlider();
    ASSERT_TRUE(slider);
    QQuickItem *palette = circleOf(slider, "paletteRect");
    QQuickItem *ring = circleOf(slider, "ring");
    ASSERT_TRUE(palette && ring);
    // Colour mode 0 is the starting point that both the cancelled dialog and the undo have to lead
    // back to.
    ASSERT_EQ(linear->intProperty(PropertyIds::ColorMode, -1), 0);
    ASSERT_TRUE(waitUntilRendered(linear));
    const int steps = history()->count();

    // Cancelled: nothing is written and the ring goes back to the black circle.
    auto cancel = answerModal<QColorDialog>([](QColorDialog *dialog) { dialog->reject(); });
    // The answer is prepared before the click, because the dialog is modal and has to be dealt
    // with while it runs.
    click(palette);
    ASSERT_TRUE(waitFor([&] { return cancel->answered; }));
    EXPECT_EQ(history()->count(), steps);
    EXPECT_EQ(linear->intProperty(PropertyIds::ColorMode, -1), 0);
    EXPECT_EQ(slider->property("colorMode").toInt(), 0);
    QQuickItem *black = circleOf(slider, "blackRect");
    // The ring is compared by its point (9, 9), which has to lie on the middle of the black
    // circle.
    EXPECT_EQ(ring->mapToScene(QPointF(9, 9)),
              black->mapToScene(QPointF(black->width() / 2, black->height() / 2)));

    // Accepted: the dialog stood at the slider's top-left, taken as a point of the dock.
    const QPointF corner = slider->mapToScene(QPointF(0, 0));
    const QPoint expected = dock->mapToGlobal(QPoint(int(corner.x()), int(corner.y())));
    QPoint placed;
    auto accept = answerModal<QColorDialog>([&](QColorDialog *dialog) {
        // The position is read before accepting, while the dialog still stands where it was
        // placed.
        placed = dialog->pos();
        dialog->setCurrentColor(QColor(255, 0, 0));
        dialog->accept();
    });
    click(palette);
    ASSERT_TRUE(waitFor([&] { return accept->answered; }));
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(colourOf(linear), QColor(255, 0, 0));
    EXPECT_EQ(linear->intProperty(PropertyIds::ColorMode, -1), 2);
    // Colour and colour mode both change, yet the history grows by a single step, so one undo
    // takes back both.
    ASSERT_EQ(history()->count(), steps + 1);
    EXPECT_EQ(history()->undoText(), QStringLiteral("edit color"));

    // The editor shows the colour, and the canvas draws red strokes once the pass is done.
    EXPECT_TRUE(waitFor([&] {
        // Fetched again on each poll, as the dock can replace its items after a change and a kept
        // pointer would then be stale.
        QQuickItem *shown = colourSlider();
        QQuickItem *shownPalette = circleOf(shown, "paletteRect");
        return shownPalette &&
               shownPalette->property("color").value<QColor>() == QColor(255, 0, 0);
    }));
    ASSERT_TRUE(waitUntilRendered(linear));
    // A selected template is drawn in the selection's colour: the strokes show once it is not.
    canvas()->unselectAll(true);
    QImage frame;
    EXPECT_TRUE(waitFor([&] {
        // Kept outside the lambda, so the last frame grabbed is the one that is reported on
        // failure and saved.
        frame = canvas()->grabFramebuffer();
        return redPixels(frame) > 500;
    }, 10000)) << redPixels(frame);
    frame.save(testArtifactPath(QStringLiteral("app"), QStringLiteral("colour-red-strokes.png")));

    // Undone: the template is black again.
    select(linear);
    canvas()->undo();
    EXPECT_EQ(linear->intProperty(PropertyIds::ColorMode, -1), 0);
    EXPECT_TRUE(messages.containing(QStringLiteral("qml")).isEmpty())
        << messages.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.containing(QStringLiteral("QML")).isEmpty());
}

TEST_F(ColourEditorWindow, WithNothingSelectedTheDefaultStrokesTakeTheColourOutsideTheHistory)
{
    // Selecting first and then clearing takes the dock from a template's editors to the state with
    // nothing selected.
    select(linear);
    canvas()->unselectAll(true);
    QTest::qWait(300);
    const vxGraphics defaults = vEnvironment::instance()->defaultStrokes();
    ASSERT_TRUE(defaults);
    const vxGraphics first = defaults.as<GraphicsBaseData>()->childAt(0);
    ASSERT_TRUE(first);
    // The default strokes belong to the shared environment, which outlives this test, so their
    // colour is kept here and put back at the end.
    const QVariant before = first->property(PropertyIds::Color, QVariant());
    QQuickItem *slider = colourSlider();
    ASSERT_TRUE(slider);
    const int steps = history()->count();
    auto accept = answerModal<QColorDialog>([](QColorDialog *dialog) {
        dialog->setCurrentColor(QColor(0x20, 0x40, 0xc0));
        dialog->accept();
    });
    click(circleOf(slider, "paletteRect"));
    ASSERT_TRUE(waitFor([&] { return accept->answered; }));
    EXPECT_EQ(colourOf(first), QColor(0x20, 0x40, 0xc0));
    // Default strokes are no part of the document: the history does not grow, the document stays
    // unmodified and the linear template keeps its mode.
    EXPECT_EQ(history()->count(), steps);
    EXPECT_FALSE(canvas()->isModified());
    EXPECT_EQ(linear->intProperty(PropertyIds::ColorMode, -1), 0);
    first->setProperty(PropertyIds::Color, before);
}

// The dock rebuilds its editors while the dialog runs (another template is selected): nothing
// breaks, and the colour goes to the template that was selected at the click.
TEST_F(ColourEditorWindow, ColourGoesToTheObjectsOfTheClickWhenTheDockRebuildsMeanwhile)
{
    const vxGraphics otherMesh = FreeMeshData::create(QRectF(40, 40, 100, 100));
    const vxGraphics other = LinearStrokesTemplateData::create();
    {
        DocumentGuard::Hold hold;
        otherMesh.as<GraphicsBaseData>()->appendChild(other);
        DocumentData::model(document).as<GraphicsBaseData>()->appendChild(otherMesh);
    }
    // The second mesh joins after the set-up has shown the document, so the change of the model is
    // announced by hand.
    emit vEnvironment::instance()->modelChanged();
    MessageRecord messages;
    select(linear);
    QQuickItem *slider = colourSlider();
    ASSERT_TRUE(slider);
    // Becomes null once the item is destroyed, which shows later that the dock really did rebuild
    // its editors during the dialog.
    QPointer<QQuickItem> shownAtTheClick(slider);
    auto accept = answerModal<QColorDialog>([&](QColorDialog *dialog) {
        // Runs while the dialog is still open: the selection moves and the end of a rendering is
        // announced, and the wait gives the dock time to rebuild before a colour is chosen.
        select(other);
        emit vEnvironment::instance()->renderingFinished(true);
        QTest::qWait(300);
        dialog->setCurrentColor(QColor(0, 160, 0));
        dialog->accept();
    });
    click(circleOf(slider, "paletteRect"));
    ASSERT_TRUE(waitFor([&] { return accept->answered; }));
    EXPECT_FALSE(shownAtTheClick) << "the dock made its editors anew";
    EXPECT_EQ(colourOf(linear), QColor(0, 160, 0));
    // The template selected last must stay untouched, since the colour belongs to the one selected
    // at the click.
    EXPECT_EQ(other->intProperty(PropertyIds::ColorMode, -1), 0);
    EXPECT_EQ(history()->undoText(), QStringLiteral("edit color"));
    // Gives late messages from the rebuilt editors time to arrive before the record is read.
    QTest::qWait(200);
    QStringList faults;
    for (const QString &line : messages.lines()) {
        // The display's own complaints (focus requests on Xvfb) are no fault of the dock.
        const bool chatter =
            line.startsWith(QLatin1String("debug|")) || line.startsWith(QLatin1String("info|"));
        if (!chatter && !line.contains(QLatin1String("qt.qpa.")))
            faults << line;
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
