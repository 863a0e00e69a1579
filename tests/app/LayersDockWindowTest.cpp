// The layers dock in the real main window: the window's own canvas, undo stack, reorder and colour
// requests behind the rows. Driven through QTest on the dock's view; results read from the
// document, the undo stack and the dock's items.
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
#include "project/ProjectFileWriter.h"
#include "project/vProjectHandler.h"
#include "qmlbridge/ModelItem.h"
#include "qmlbridge/vDataServer.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "strokes/vStrokesProcessor.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/app/ModalAnswer.h"
#include "tests/support/InkCompare.h"
#include "tests/support/PassGate.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ScreenRuns.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <atomic>
#include <functional>
#include <memory>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace LayersDockWindowTestFile {

namespace {

bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 60 && !condition(); ++i)
        QTest::qWait(50);
    return condition();
}

void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (item->objectName() == name)
        found << item;
    for (QQuickItem *c : item->childItems())
        collect(c, name, found);
}

QList<QQuickItem *> named(QQuickItem *root, const char *name)
{
    QList<QQuickItem *> found;
    if (root)
        collect(root, QLatin1String(name), found);
    return found;
}

QQuickItem *first(QQuickItem *root, const char *name)
{
    const QList<QQuickItem *> found = named(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

// Document R > [S1 > [S3, M1 > [T1, T2]], S2] in the window; rows S2, S1, M1, T2, T1, S3, of
// which the list holds S2 and S1 until S1 is opened.
struct LayersDockWindow : ::testing::Test
{
    void SetUp() override
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QSettings("tessarin_config", "project_config").clear();
        QSettings("tessarin_config", QString()).clear();
        window = std::make_unique<MainWindow>();
        vProjectAskers askers;
        askers.askSaveChanges = [] { return QMessageBox::Discard; };
        vProjectHandler::instance()->setAskers(askers);
        window->resize(1100, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

        document = DocumentData::create(QSizeF(100, 80), 72);
        model = DocumentData::model(document);
        s1 = LrSectionData::create(QStringLiteral("S1"));
        s2 = LrSectionData::create(QStringLiteral("S2"));
        s3 = LrSectionData::create(QStringLiteral("S3"));
        m1 = FreeMeshData::create(QRectF(10, 5, 60, 40));
        m1->caption = QStringLiteral("M1");
        t1 = LinearStrokesTemplateData::create();
        t1->caption = QStringLiteral("T1");
        t2 = LinearStrokesTemplateData::create();
        t2->caption = QStringLiteral("T2");
        {
            DocumentGuard::Hold hold;
            m1.as<GraphicsBaseData>()->appendChild(t1);
            m1.as<GraphicsBaseData>()->appendChild(t2);
            s1.as<GraphicsBaseData>()->appendChild(s3);
            s1.as<GraphicsBaseData>()->appendChild(m1);
            model.as<GraphicsBaseData>()->appendChild(s1);
            model.as<GraphicsBaseData>()->appendChild(s2);
        }
        canvas()->setDocument(document);
        vEnvironment::instance()->setModel(model);
        emit vEnvironment::instance()->showWorkspaceRequest();

        for (QWindow *each : QGuiApplication::allWindows()) {
            auto *quick = qobject_cast<QQuickView *>(each);
            if (quick && quick->source() == layersPanelSource())
                view = quick;
        }
        ASSERT_TRUE(view);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        ASSERT_TRUE(waitFor([this] { return rowOf(s1) && rowOf(s2); }));
        ASSERT_FALSE(rowOf(m1) || rowOf(t1) || rowOf(t2) || rowOf(s3));
    }

    void TearDown() override
    {
        if (window && window->isVisible())
            window->close();
        window.reset();
    }

    vGLWidget *canvas() const { return window->findChild<vGLWidget *>(); }
    QQuickItem *root() const { return view->rootObject(); }
    QQuickItem *rowOf(const vxGraphics &object) const
    {
        for (QQuickItem *row : named(root(), "layerRow")) {
            auto *item = qvariant_cast<ModelItem *>(row->property("modelItem"));
            if (item && item->object() == object)
                return row;
        }
        return nullptr;
    }
    ModelItem *itemOf(const vxGraphics &object) const
    {
        QQuickItem *row = rowOf(object);
        return row ? qvariant_cast<ModelItem *>(row->property("modelItem")) : nullptr;
    }
    QPoint emptyPartOf(QQuickItem *row, double pos = 0.5) const
    {
        return row->mapToScene(QPointF(row->width() - 6, row->height() * pos)).toPoint();
    }
    void click(QQuickItem *item) const
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // Opens S1 and M1 and waits until the list has laid the unfolded rows out.
    void openAll()
    {
        click(first(rowOf(s1), "expanderButton"));
        ASSERT_TRUE(waitFor([this] { return rowOf(m1) && rowOf(m1)->y() > rowOf(s1)->y(); }));
        ASSERT_FALSE(rowOf(t1));
        QTest::qWait(100);
        click(first(rowOf(m1), "expanderButton"));
        ASSERT_TRUE(waitFor([this] {
            return rowOf(t1) && rowOf(t2) && rowOf(t1)->height() == 42 &&
                   rowOf(t2)->y() > rowOf(m1)->y() && rowOf(t1)->y() > rowOf(t2)->y();
        }));
        QTest::qWait(100);
    }
    int indexOf(const vxGraphics &object) const
    {
        return rowOf(object)->property("itemIndex").toInt();
    }

    std::unique_ptr<MainWindow> window;
    QQuickView *view = nullptr;
    vxGraphics document, model, s1, s2, s3, m1, t1, t2;
};

TEST_F(LayersDockWindow, AHeldRowDroppedOnTheUpperBandIsOneUndoableInsertAfter)
{
    openAll();
    QUndoStack *history = canvas()->undoStack();
    const int steps = history->count();
    ASSERT_LT(indexOf(t2), indexOf(t1));
    auto *server = window->findChild<vDataServer *>();
    ASSERT_TRUE(server);
    QSignalSpy finished(server, &vDataServer::dragFinished);

    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(t1)));
    QTest::qWait(850);
    QTest::mouseMove(view, emptyPartOf(rowOf(t2), 0.5));
    QTest::mouseMove(view, emptyPartOf(rowOf(t2), 0.15));
    QList<QQuickItem *> lines;
    for (QQuickItem *line : named(root(), "insertRect"))
        if (line->isVisible())
            lines << line;
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first()->y(), rowOf(t2)->y() - 2);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(t2), 0.15));

    ASSERT_EQ(history->count(), steps + 1);
    EXPECT_EQ(history->undoText(), QStringLiteral("insert after"));
    EXPECT_EQ(m1.as<GraphicsBaseData>()->indexOf(t1), 1);
    // The move takes the dragged row out of the list while its release is handled: the end of
    // the drag is still announced.
    EXPECT_EQ(finished.count(), 1);
    ASSERT_TRUE(waitFor([this] { return indexOf(t1) < indexOf(t2); }));

    history->undo();
    EXPECT_EQ(m1.as<GraphicsBaseData>()->indexOf(t1), 0);
    emit vEnvironment::instance()->modelChanged();
    EXPECT_TRUE(waitFor([this] { return indexOf(t2) < indexOf(t1); }));
}

TEST_F(LayersDockWindow, ARenameMarksTheDocumentModifiedWithoutAnUndoStepAndKeepsTheCanvasQuiet)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The dock's view takes the keyboard as a click on it would give it: through its container.
    for (QWidget *container : window->findChildren<QWidget *>()) {
        if (container->windowHandle() == nullptr &&
            QByteArray(container->metaObject()->className()) == "QWindowContainer" &&
            container->isVisible() && container->geometry().contains(container->mapFromGlobal(
                                          view->mapToGlobal(QPoint(5, 5))) + container->pos()))
            container->setFocus(Qt::MouseFocusReason);
    }
    ASSERT_TRUE(waitFor([this] { return view->isActive(); }));
    canvas()->setModified(false);
    QUndoStack *history = canvas()->undoStack();
    const int steps = history->count();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(s1)));
    ASSERT_TRUE(s1->selected);
    QTest::qWait(500);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(s1)));
    QQuickItem *editor = first(first(rowOf(s1), "sectionControl"), "captionEdit");
    ASSERT_EQ(editor->state(), QStringLiteral("EDIT"));
    QQuickItem *input = first(editor, "textInput");
    ASSERT_TRUE(waitFor([input] { return input->hasActiveFocus(); }));
    EXPECT_TRUE(vEnvironment::instance()->panelEditing());

    for (char c : {'a', 'b', 'c'})
        QTest::keyClick(view, c);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(s1->caption, QStringLiteral("abc"));
    EXPECT_EQ(history->count(), steps);
    EXPECT_TRUE(canvas()->isModified());

    // While a caption is edited, a space that reaches the canvas takes no hand tool.
    QTest::qWait(500);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(s1)));
    ASSERT_EQ(editor->state(), QStringLiteral("EDIT"));
    ASSERT_TRUE(vEnvironment::instance()->panelEditing());
    canvas()->setFocus();
    ASSERT_TRUE(waitFor([this] { return canvas()->hasFocus(); }));
    const vxGraphics tool = canvas()->activeTool();
    QTest::keyPress(canvas(), Qt::Key_Space);
    EXPECT_EQ(canvas()->activeTool(), tool);
    QTest::keyRelease(canvas(), Qt::Key_Space);
    EXPECT_EQ(editor->state(), QStringLiteral("EDIT"));
    // A change of selection ends the edit; then the space works on the canvas again.
    canvas()->unselectAll(true);
    EXPECT_EQ(editor->state(), QStringLiteral("NORMAL"));
    EXPECT_FALSE(vEnvironment::instance()->panelEditing());
    canvas()->setFocus();
    QTest::keyPress(canvas(), Qt::Key_Space);
    EXPECT_NE(canvas()->activeTool(), tool);
    QTest::keyRelease(canvas(), Qt::Key_Space);
}

TEST_F(LayersDockWindow, TheColourSpotOpensTheDialogAndShowsTheChoiceAtOnce)
{
    openAll();
    QUndoStack *history = canvas()->undoStack();
    const int steps = history->count();
    QQuickItem *spot = first(rowOf(t1), "colorArea");
    ASSERT_TRUE(spot);
    auto answer = answerModal<QColorDialog>([](QColorDialog *dialog) {
        dialog->setCurrentColor(QColor(Qt::red));
        dialog->accept();
    });
    click(spot);
    ASSERT_TRUE(answer->answered);
    EXPECT_EQ(history->count(), steps + 1);
    EXPECT_EQ(history->undoText(), QStringLiteral("edit color"));
    EXPECT_EQ(itemOf(t1)->color(), QColor(Qt::red));
    EXPECT_EQ(first(rowOf(t1), "colorRect")->property("color").value<QColor>(), QColor(Qt::red));
}

TEST_F(LayersDockWindow, APreviewClickHidesTheObjectAndASecondShowsIt)
{
    openAll();
    QQuickItem *preview = first(first(rowOf(t1), "templateControl"), "preview");
    ASSERT_TRUE(preview);
    click(preview);
    EXPECT_FALSE(t1->visible);
    EXPECT_TRUE(first(preview, "shadowItem")->isVisible());
    EXPECT_FALSE(t1->selected);
    QTest::qWait(500);
    click(preview);
    EXPECT_TRUE(t1->visible);
    EXPECT_FALSE(first(preview, "shadowItem")->isVisible());
}

// A preview click hides the object on the canvas too: T1, drawn in red over a grey picture,
// leaves the canvas grab when hidden and comes back when shown. T2 lies over T1 with the same
// lines, so it is hidden first.
TEST_F(LayersDockWindow, APreviewClickTakesTheStrokesOffTheCanvasAndBack)
{
    QImage grey(100, 80, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    {
        DocumentGuard::Hold hold;
        LrSectionData::setSourcePict(model, PictData::create(grey, 1.0, 1.0));
        LrSectionData::setSourcePict(s1, PictData::create(grey, 1.0, 1.0));
        t1->setProperty(PropertyIds::ColorMode, 2);
        t1->setProperty(PropertyIds::Color, QColor(255, 0, 0));
        t2->visible = false;
    }
    vProjectHandler::instance()->doStartRendering(false);
    vStrokesProcessor &renderer = vProjectHandler::instance()->renderThread();
    auto rendered = [&] {
        if (vProjectHandler::instance()->isRenderTimerActive() || renderer.isArmed())
            return false;
        DocumentGuard::Hold read(DocumentGuard::Read);
        return !StrokesTemplateData::fromHandle(t1)->needsRender();
    };
    auto waitLong = [](const std::function<bool()> &condition) {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < 15000)
            QTest::qWait(30);
        return condition();
    };
    ASSERT_TRUE(waitLong(rendered));
    canvas()->unselectAll(true);
    QImage frame;
    ASSERT_TRUE(waitLong([&] {
        frame = canvas()->grabFramebuffer();
        return redPixels(frame) > 100;
    })) << redPixels(frame);
    const int shown = redPixels(frame);
    frame.save(testArtifactPath(QStringLiteral("layers"), QStringLiteral("t1-shown.png")));

    openAll();
    QQuickItem *preview = first(first(rowOf(t1), "templateControl"), "preview");
    ASSERT_TRUE(preview);
    click(preview);
    ASSERT_FALSE(t1->visible);
    EXPECT_TRUE(waitLong([&] {
        frame = canvas()->grabFramebuffer();
        return redPixels(frame) == 0;
    })) << redPixels(frame) << " red pixels left of " << shown;
    frame.save(testArtifactPath(QStringLiteral("layers"), QStringLiteral("t1-hidden.png")));

    QTest::qWait(500);
    click(preview);
    ASSERT_TRUE(t1->visible);
    EXPECT_TRUE(waitLong([&] {
        frame = canvas()->grabFramebuffer();
        return redPixels(frame) > shown / 2;
    })) << redPixels(frame) << " red pixels, " << shown << " before";
}

// The toggles write into the document without an undo step, but the document has changed: each
// one marks it modified, so that closing the window asks to save it.
TEST_F(LayersDockWindow, EveryToggleMarksTheDocumentModifiedWithoutAnUndoStep)
{
    openAll();
    {
        DocumentGuard::Hold hold;
        StrokesGroupData::fromHandle(m1)->setJoinedMask(true);
    }
    QUndoStack *history = canvas()->undoStack();
    struct Toggle
    {
        const char *what;
        vxGraphics selectFirst; // a row clicked first, for the buttons of the bar
        std::function<QQuickItem *()> button;
        std::function<bool()> written;
    };
    const Toggle toggles[] = {
        {"preview of T2",
         {},
         [&] { return first(first(rowOf(t2), "templateControl"), "preview"); },
         [&] { return !t2->visible; }},
        {"page mode of T2",
         {},
         [&] { return first(rowOf(t2), "pageModeButton"); },
         [&] { return StrokesTemplateData::fromHandle(t2)->page_b == 1; }},
        {"lock of S2", s2, [&] { return first(root(), "lockSelected"); },
         [&] { return s2->isLocked(); }},
        {"mask of S1", s1, [&] { return first(root(), "layerMask"); },
         [&] { return LrSectionData::isTransparent(s1); }},
        {"fusion of S1", s1, [&] { return first(root(), "fusionOfTemplates"); },
         [&] { return LrSectionData::fusionOfTemplates(s1); }},
        {"pin of M1", m1, [&] { return first(root(), "pinSelected"); },
         [&] { return !StrokesGroupData::fromHandle(m1)->joined_mask; }},
    };
    for (const Toggle &toggle : toggles) {
        if (toggle.selectFirst && !toggle.selectFirst->selected) {
            QTest::qWait(500);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                              emptyPartOf(rowOf(toggle.selectFirst)));
            ASSERT_TRUE(toggle.selectFirst->selected) << toggle.what;
            QTest::qWait(150);
        }
        QQuickItem *button = toggle.button();
        ASSERT_TRUE(button && button->isVisible()) << toggle.what;
        canvas()->setModified(false);
        const int steps = history->count();
        QTest::qWait(500); // no double click
        click(button);
        EXPECT_TRUE(toggle.written()) << toggle.what;
        EXPECT_TRUE(canvas()->isModified()) << toggle.what;
        EXPECT_EQ(history->count(), steps) << toggle.what;
    }
}

// The toggles of the rows and of the bar below them, each clicked while the render thread waits
// inside a template of the document: the click breaks the pass off before it writes, the value
// written stays through the pass that follows. Run under ThreadSanitizer as well, where a write
// beside the pass that reads it is reported.
TEST_F(LayersDockWindow, TogglesDuringAPassBreakItOffAndTheirValuesStay)
{
    openAll();
    Gate gate;
    auto *held = new PassHoldingLinear;
    held->gate = &gate;
    {
        DocumentGuard::Hold hold;
        const QRectF page = document.as<GraphicsBaseData>()->boundingRect();
        QImage grey(page.size().toSize(), QImage::Format_RGB32);
        grey.fill(QColor(128, 128, 128));
        LrSectionData::setSourcePict(model, PictData::create(grey, 1.0, 1.0));
        // The mesh's first child renders last in it: the pass has read T1 and T2 when it waits.
        m1.as<GraphicsBaseData>()->insertChild(
            0, vxGraphics(static_cast<StrokesTemplateData *>(held)));
        StrokesGroupData::fromHandle(m1)->setJoinedMask(true);
    }
    emit vEnvironment::instance()->modelChanged();
    ASSERT_TRUE(waitFor([this] { return rowOf(t1) && rowOf(t1)->height() == 42; }));
    vProjectHandler *handler = vProjectHandler::instance();

    struct Toggle
    {
        const char *what;
        vxGraphics selectFirst; // a row clicked before the pass begins
        std::function<QQuickItem *()> button;
        std::function<bool()> written;
    };
    const Toggle toggles[] = {
        {"preview of T2", {},
         [&] { return first(first(rowOf(t2), "templateControl"), "preview"); },
         [&] { return !t2->visible; }},
        {"page mode of T2", {}, [&] { return first(rowOf(t2), "pageModeButton"); },
         [&] { return StrokesTemplateData::fromHandle(t2)->page_b == 1; }},
        {"lock of S2", s2, [&] { return first(root(), "lockSelected"); },
         [&] { return s2->isLocked(); }},
        {"mask of S1", s1, [&] { return first(root(), "layerMask"); },
         [&] { return LrSectionData::isTransparent(s1); }},
        {"pin of M1", m1, [&] { return first(root(), "pinSelected"); },
         [&] { return !StrokesGroupData::fromHandle(m1)->joined_mask; }},
    };
    for (const Toggle &toggle : toggles) {
        if (toggle.selectFirst) {
            QTest::qWait(500);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                              emptyPartOf(rowOf(toggle.selectFirst)));
            ASSERT_TRUE(toggle.selectFirst->selected) << toggle.what;
            QTest::qWait(150);
        }
        QQuickItem *button = toggle.button();
        ASSERT_TRUE(button && button->isVisible()) << toggle.what;
        handler->doStartRendering(false);
        gate.waitReached();
        const int broken = held->brokenOff.load();
        click(button);
        EXPECT_GT(held->brokenOff.load(), broken) << toggle.what << ": the pass broke off first";
        EXPECT_TRUE(toggle.written()) << toggle.what;
    }

    const int passes = handler->renderThread().passesDone();
    gate.openGate();
    handler->doStartRendering(false);
    ASSERT_TRUE(waitFor([&] { return handler->renderThread().passesDone() > passes; }));
    for (const Toggle &toggle : toggles)
        EXPECT_TRUE(toggle.written()) << toggle.what << " after the pass";
    {
        DocumentGuard::Hold hold;
        held->gate = nullptr;
    }
}

// One drag in the running program, driven from outside by xdotool on a display of the test's
// own: a project of a mesh M1 with T1 and T2 is opened, M1 picked on the canvas (its row turns
// the selection colour, which tells where the rows are), opened by its triangle, T1 held and
// dropped on T2's upper band. The saved file has T1 after T2; an undo puts it back.

#ifndef TESSARIN_EXECUTABLE
#define TESSARIN_EXECUTABLE TESSARIN_TEST_ARTIFACTS_DIR "/../tessarin"
#endif

// Model > [M1 > [T1, T2]] over a grey picture: rows M1, T2, T1.
bool writeTwoTemplateProject(const QString &path)
{
    const vxGraphics document = DocumentData::create(QSizeF(150.0, 110.0), 72.0);
    const vxGraphics model = DocumentData::model(document);
    QImage grey(400, 300, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    LrSectionData::setSourcePict(model, PictData::create(grey, 1.0, 1.0));
    const vxGraphics mesh = FreeMeshData::create(QRectF(20, 20, 360, 260));
    mesh->caption = QStringLiteral("M1");
    groupOf(model)->append(mesh);
    GraphicsBaseData::setParent(mesh, model);
    for (const char *caption : {"T1", "T2"}) {
        const vxGraphics linear = LinearStrokesTemplateData::create();
        linear->caption = QLatin1String(caption);
        groupOf(mesh)->append(linear);
        GraphicsBaseData::setParent(linear, mesh);
    }
    const QByteArray bytes = projectFileBytes(document, Qt::white);
    document->dispose();
    return !bytes.isEmpty() && saveBytesAtomically(path, bytes) == SaveFailure::None;
}

// The captions "T1" and "T2" in the order the saved file holds them.
QString templateOrder(const QString &path)
{
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return QString();
    QStringList order;
    const std::function<void(const QDomElement &)> walk = [&](const QDomElement &element) {
        const QString caption = element.attribute(QStringLiteral("caption"));
        if (caption == QLatin1String("T1") || caption == QLatin1String("T2"))
            order << caption;
        for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            walk(c);
    };
    walk(document.documentElement());
    return order.join(QLatin1Char(' '));
}

// The selected row: the screen rows holding a run of the selection colour wider than 120 px.
QRect selectedRowBand(const QImage &image, const QRect &window)
{
    const QColor selection("#9fb1cb");
    return rowRunsWiderThan(image, window, 120, [&](QRgb c) {
        return std::abs(qRed(c) - selection.red()) <= 3 &&
               std::abs(qGreen(c) - selection.green()) <= 3 &&
               std::abs(qBlue(c) - selection.blue()) <= 3;
    });
}

TEST(LayersDockProgram, ARowDraggedByXdotoolMovesTheTemplateAndUndoPutsItBack)
{
    if (!QFileInfo::exists(QStringLiteral(TESSARIN_EXECUTABLE)))
        GTEST_SKIP() << "the program is not built";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString project = home.filePath(QStringLiteral("drag.kvrx"));
    ASSERT_TRUE(writeTwoTemplateProject(project));
    ASSERT_EQ(templateOrder(project), QStringLiteral("T1 T2"));

    PrivateDisplay screen;
    ASSERT_TRUE(screen.start());
    DisplayedProgram program(screen);
    ASSERT_TRUE(program.start(QStringLiteral(TESSARIN_EXECUTABLE), home.path(), {project}));
    ASSERT_TRUE(program.findMainWindow()) << program.standardError().toStdString();
    program.focus();
    const QString artifacts = testArtifactPath(QStringLiteral("layers"), QString());
    const auto park = [&] {
        program.xdotool({QStringLiteral("mousemove"),
                         QString::number(program.geometry.center().x()),
                         QString::number(program.geometry.bottom() - 4)});
    };
    const auto pointer = [&](const QString &what, QPoint at) {
        program.xdotool({what, QString::number(at.x()), QString::number(at.y())});
    };

    // A click on the page picks the mesh; its row takes the selection colour.
    QRect page, row;
    const bool picked = pollFor(
        [&] {
            page = findPageShowing(program.grabScreen(), program.geometry, 128);
            if (page.isEmpty())
                return false;
            program.click(page.center());
            park();
            QTest::qWait(700);
            row = selectedRowBand(program.grabScreen(), program.geometry);
            return row.height() >= 30;
        },
        30000);
    if (!picked)
        program.grabScreen().save(artifacts + QStringLiteral("program-drag-not-picked.png"));
    ASSERT_TRUE(picked) << "no selected row";
    EXPECT_NEAR(row.height(), 42, 2);
    const int top = row.top();
    const int grip = row.right() - 8;

    // M1's triangle opens its rows: T2, then T1, 42 px each.
    program.click(QPoint(row.left() + 9, top + 21));
    park();
    QTest::qWait(500);
    program.grabScreen()
        .copy(program.geometry)
        .save(artifacts + QStringLiteral("program-drag-open.png"));

    // Held past the press-and-hold time on T1, moved over T2 to its upper band, released.
    pointer(QStringLiteral("mousemove"), QPoint(grip, top + 2 * 42 + 21));
    program.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    QTest::qWait(1200);
    pointer(QStringLiteral("mousemove"), QPoint(grip, top + 42 + 30));
    QTest::qWait(100);
    pointer(QStringLiteral("mousemove"), QPoint(grip, top + 42 + 21));
    QTest::qWait(100);
    pointer(QStringLiteral("mousemove"), QPoint(grip, top + 42 + 6));
    QTest::qWait(200);
    program.grabScreen()
        .copy(program.geometry)
        .save(artifacts + QStringLiteral("program-drag-line.png"));
    program.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    park();
    EXPECT_TRUE(pollFor([&] { return program.windowName(program.window).endsWith('*'); }, 10000))
        << "the drop left the project unmodified";

    // Saved from the canvas (a click on the page gives it the keyboard).
    const auto save = [&] {
        program.click(page.center());
        park();
        QTest::qWait(700);
        program.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")});
        return pollFor([&] { return !program.windowName(program.window).endsWith('*'); }, 20000);
    };
    ASSERT_TRUE(save());
    EXPECT_EQ(templateOrder(project), QStringLiteral("T2 T1"));

    program.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")});
    EXPECT_TRUE(pollFor([&] { return program.windowName(program.window).endsWith('*'); }, 10000));
    ASSERT_TRUE(save());
    EXPECT_EQ(templateOrder(project), QStringLiteral("T1 T2"));
    EXPECT_FALSE(program.standardError().contains(QLatin1String("qrc:/qml")))
        << program.standardError().toStdString();
}

} // namespace

} // namespace LayersDockWindowTestFile
