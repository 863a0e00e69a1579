// The Tools menu, Transform Image and Convert to Handmade of the real window, and a walk over the
// Tools, Strokes, Mask, Forms and Actions menus that finds entries the window left without a
// handler.

#include "app/MainWindow.h"
#include "canvas/AbstractToolData.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "project/MaskCommands.h"
#include "project/vProjectHandler.h"
#include "qmlbridge/vDataServer.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/app/RealWindowFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QUndoStack>

namespace {

struct ToolActions : RealWindowFixture
{
    // A layer with a picture of its own holding one form with one linear template.
    void install() override
    {
        document = DocumentData::create(QSizeF(200.0 / 2.83, 150.0 / 2.83), 72);
        model = DocumentData::model(document);
        section = LrSectionData::create(QStringLiteral("layer"));
        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(qRgb(128, 128, 128));
        form = FreeMeshData::create(QRectF(20, 20, 160, 110));
        form->caption = QStringLiteral("form");
        {
            DocumentGuard::Hold hold;
            LrSectionData::setSourcePict(section, PictData::create(image, 1, 1));
            form.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
            section.as<GraphicsBaseData>()->appendChild(form);
            model.as<GraphicsBaseData>()->appendChild(section);
        }
        canvas()->setDocument(document);
        vEnvironment::instance()->setModel(model);
        emit vEnvironment::instance()->showWorkspaceRequest();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        vEnvironment::instance()->setLassoMode(1);
        form = section = model = document = vxGraphics();
        RealWindowFixture::TearDown();
    }

    QAction *action(const char *name) const
    {
        return window->findChild<QAction *>(QLatin1String(name));
    }
    // As a click on the menu entry: a checkable entry turns over, then reports its new state.
    void trigger(const char *name)
    {
        QAction *entry = action(name);
        ASSERT_NE(entry, nullptr) << name;
        ASSERT_TRUE(entry->isEnabled()) << name;
        entry->trigger();
        QCoreApplication::processEvents();
    }
    int toolType() const
    {
        const auto *tool = dynamic_cast<AbstractToolData *>(canvas()->activeTool().data());
        return tool ? tool->QObject::property("tool_type").toInt() : -1;
    }
    void paintBandWithShift();
    vxGraphics templ() const { return groupOf(form)->childList().first(); }
    QList<vxGraphics> formsIn(const vxGraphics &parent) const
    {
        QList<vxGraphics> out;
        for (const vxGraphics &child : groupOf(parent)->childList())
            if (child && child->classId() == 0x01004101u)
                out << child;
        return out;
    }
    // A document point in the canvas's window.
    QPoint windowPoint(const QPointF &scenePoint) const
    {
        const QPoint local = canvas()->viewTransform().map(scenePoint).toPoint();
        return canvas()->mapTo(window.get(), local);
    }
    void mouse(QEvent::Type type, const QPointF &scenePoint, Qt::KeyboardModifiers keys)
    {
        const QPoint p = windowPoint(scenePoint);
        QWindow *handle = window->windowHandle();
        if (type == QEvent::MouseButtonPress) {
            // The pointer comes over the place first, as a hand brings it.
            QTest::mouseMove(handle, p);
            QTest::mousePress(handle, Qt::LeftButton, keys, p);
        } else if (type == QEvent::MouseButtonRelease)
            QTest::mouseRelease(handle, Qt::LeftButton, keys, p);
        else
            QTest::mouseMove(handle, p);
    }

    vxGraphics document;
    vxGraphics model;
    vxGraphics section;
    vxGraphics form;
};

} // namespace

TEST_F(ToolActions, EachToolEntryMakesItsToolAndChecksItself)
{
    const struct Row
    {
        const char *action;
        int toolType;
        int lassoMode; // 0: not a lasso
    } rows[] = {
        {"actionPencil", AbstractToolData::PencilTool, 0},
        {"actionLasso_mask_tool", AbstractToolData::LassoMaskTool, 1},
        {"actionVectorMask", AbstractToolData::LassoMaskTool, 2},
        {"actionMask_Painter", AbstractToolData::MaskBrushTool, 0},
        {"actionFilling_mask_tool", AbstractToolData::FillTool, 0},
        {"actionForm_creator", AbstractToolData::FormCreatorTool, 0},
        {"actionRuler", AbstractToolData::RulerTool, 0},
        {"actionSelectorTool", AbstractToolData::SelectionTool, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.action);
        trigger("actionSelectorTool");
        trigger(row.action);
        EXPECT_EQ(toolType(), row.toolType);
        EXPECT_TRUE(action(row.action)->isChecked());
        if (row.lassoMode) {
            EXPECT_EQ(vEnvironment::instance()->lassoMode(), row.lassoMode);
        }
    }
    // The lasso entries check each other out by the hub's mode.
    trigger("actionVectorMask");
    trigger("actionLasso_mask_tool");
    EXPECT_TRUE(action("actionLasso_mask_tool")->isChecked());
    EXPECT_FALSE(action("actionVectorMask")->isChecked());
}

TEST_F(ToolActions, APencilEntryReportedUncheckedLeavesTheToolAlone)
{
    trigger("actionRuler");
    const vxGraphics before = canvas()->activeTool();
    emit action("actionPencil")->triggered(false);
    EXPECT_EQ(canvas()->activeTool(), before);
    EXPECT_EQ(toolType(), int(AbstractToolData::RulerTool));
}

TEST_F(ToolActions, TheFormCreatorMarksThePropertiesDock)
{
    canvas()->selectObjects({form}, true);
    QCoreApplication::processEvents();
    trigger("actionForm_creator");
    bool marked = false;
    for (QDockWidget *dock : window->findChildren<QDockWidget *>())
        marked = marked || dock->windowTitle() == QStringLiteral("Properties*");
    EXPECT_TRUE(marked);
}

// A template picked in the layers dock stands for its form: the brush with Shift paints the
// form's own mask, and no form is made.
TEST_F(ToolActions, TheMaskBrushPaintsTheFormOfATemplatePickedInTheLayersDock)
{
    vDataServer *server = window->findChild<vDataServer *>();
    ASSERT_NE(server, nullptr);
    server->setSelected(int(templ()->ensureObjectId()), true, vDataServer::SelectOne);
    QCoreApplication::processEvents();
    ASSERT_EQ(canvas()->firstSelected(), templ());
    paintBandWithShift();
}

// The same with the form picked by a click on the page.
TEST_F(ToolActions, TheMaskBrushPaintsTheFormClickedOnThePage)
{
    trigger("actionSelectorTool");
    canvas()->setFocus();
    const QPoint at = windowPoint(QPointF(40, 40));
    QTest::mouseMove(window->windowHandle(), at);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    ASSERT_FALSE(canvas()->selectionGroup(false).as<GraphicsGroupData>()->childList().isEmpty());
    paintBandWithShift();
}

void ToolActions::paintBandWithShift()
{
    {
        StrokesGroupData *g = StrokesGroupData::fromHandle(form);
        const vxGraphics picture = StrokesGroupData::sourcePicture(form);
        QImage white(PictData::image(picture).size(), QImage::Format_ARGB32);
        white.fill(Qt::white);
        DocumentGuard::Hold hold;
        g->setMaskMap(white, QRectF(QPointF(0, 0), white.size()));
        g->setMaskEnabled(true);
    }
    trigger("actionMask_Painter");
    ASSERT_EQ(toolType(), int(AbstractToolData::MaskBrushTool));
    canvas()->setFocus();
    mouse(QEvent::MouseButtonPress, QPointF(60, 70), Qt::ShiftModifier);
    for (int x = 62; x <= 140; x += 2)
        mouse(QEvent::MouseMove, QPointF(x, 70), Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, QPointF(140, 70), Qt::ShiftModifier);
    QCoreApplication::processEvents();

    QUndoStack *stack = canvas()->undoStack();
    ASSERT_GE(stack->count(), 1);
    EXPECT_NE(stack->text(stack->count() - 1), QStringLiteral("create form"));
    EXPECT_EQ(formsIn(section), QList<vxGraphics>({form}));
    EXPECT_TRUE(formsIn(model).isEmpty());
    const QImage mask = renderMaskImage(form);
    ASSERT_FALSE(mask.isNull());
    const vxGraphics picture = StrokesGroupData::sourcePicture(form);
    const QRectF rect = picture.as<GraphicsBaseData>()->boundingRect();
    const auto pixel = [&](const QPointF &p) {
        return QPoint(int((p.x() - rect.left()) / rect.width() * mask.width()),
                      int((p.y() - rect.top()) / rect.height() * mask.height()));
    };
    EXPECT_LT(qGray(mask.pixel(pixel(QPointF(100, 70)))), 128);
    EXPECT_GT(qGray(mask.pixel(pixel(QPointF(100, 110)))), 128);
}

// The picture of a layer stands alone in a frame; Enter puts it back in its layer, with the other
// objects free again and the tool of before.
TEST_F(ToolActions, TransformImageFramesTheLayersPictureAloneAndGivesTheToolBack)
{
    trigger("actionRuler");
    canvas()->selectObjects({section}, true);
    QCoreApplication::processEvents();
    vxGraphics picture;
    ASSERT_TRUE(LrSectionData::sourcePict(section, picture, false) && picture);
    ASSERT_TRUE(action("actionTransform_Image")->isEnabled());
    trigger("actionTransform_Image");

    EXPECT_TRUE(action("actionTransform_Image")->isChecked());
    EXPECT_TRUE(groupOf(model)->childList().contains(picture));
    EXPECT_TRUE(section->locked);
    EXPECT_TRUE(canvas()->hasControl(AbstractToolData::TransformFrameControl));
    EXPECT_EQ(toolType(), int(AbstractToolData::SelectionTool));

    QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    QTRY_VERIFY_WITH_TIMEOUT(!groupOf(model)->childList().contains(picture), 5000);
    EXPECT_FALSE(section->locked);
    vxGraphics after;
    ASSERT_TRUE(LrSectionData::sourcePict(section, after, false));
    EXPECT_EQ(after, picture);
    EXPECT_EQ(picture.as<GraphicsBaseData>()->parent(), section);
    EXPECT_FALSE(action("actionTransform_Image")->isChecked());
    EXPECT_EQ(toolType(), int(AbstractToolData::RulerTool));
}

// A drag inside the picture's frame moves the picture. Enter keeps it where it was dropped, as one
// step that undo and redo take back and give again; Escape puts it back with no step. Either way
// the frame goes, the picture returns to its layer and the tool of before comes back. A picture
// read from a file the program did not write is a plain one, the program's own (loaded or made by
// the wizard) a big one, which no group moves.
TEST_F(ToolActions, TransformImageMovesThePictureWithADragInsideItsFrame)
{
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    const struct
    {
        const char *name;
        bool big;
        Qt::Key key;
        bool kept;
    } cases[] = {{"plain, Enter", false, Qt::Key_Return, true},
                 {"big, Enter", true, Qt::Key_Return, true},
                 {"plain, Escape", false, Qt::Key_Escape, false},
                 {"big, Escape", true, Qt::Key_Escape, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const vxGraphics picture =
            c.big ? BigPictData::create(image, 1, 1) : PictData::create(image, 1, 1);
        {
            DocumentGuard::Hold hold;
            LrSectionData::setSourcePict(section, picture);
        }
        trigger("actionRuler");
        canvas()->selectObjects({section}, true);
        QCoreApplication::processEvents();
        const auto placed = [&] {
            auto *base = picture.as<GraphicsBaseData>();
            return base->transform().mapRect(base->boundingRect());
        };
        const QRectF before = placed();
        trigger("actionTransform_Image");
        ASSERT_TRUE(canvas()->hasControl(AbstractToolData::TransformFrameControl));

        const QPointF from = before.center() + QPointF(15, 10);
        const QPointF by(30, 20);
        mouse(QEvent::MouseButtonPress, from, {});
        for (int step = 1; step <= 6; ++step)
            mouse(QEvent::MouseMove, from + by * step / 6.0, {});
        mouse(QEvent::MouseButtonRelease, from + by, {});
        QCoreApplication::processEvents();
        ASSERT_NEAR(placed().left() - before.left(), by.x(), 1.5) << "the drag moved nothing";

        QUndoStack *stack = canvas()->undoStack();
        const int steps = stack->count();
        QKeyEvent key(QEvent::KeyRelease, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &key);
        QTRY_VERIFY_WITH_TIMEOUT(!groupOf(model)->childList().contains(picture), 5000);
        EXPECT_FALSE(canvas()->hasControl(AbstractToolData::TransformFrameControl));
        EXPECT_FALSE(section->locked);
        EXPECT_FALSE(action("actionTransform_Image")->isChecked());
        EXPECT_EQ(toolType(), int(AbstractToolData::RulerTool));
        EXPECT_TRUE(action("actionRuler")->isChecked());
        vxGraphics own;
        ASSERT_TRUE(LrSectionData::sourcePict(section, own, false));
        EXPECT_EQ(own, picture);

        const QRectF after = placed();
        if (!c.kept) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(stack->count(), steps);
            continue;
        }
        EXPECT_NEAR(after.left() - before.left(), by.x(), 1.5);
        EXPECT_NEAR(after.top() - before.top(), by.y(), 1.5);
        EXPECT_NEAR(after.width(), before.width(), 0.5);
        ASSERT_EQ(stack->count(), steps + 1);
        stack->undo();
        EXPECT_EQ(placed(), before);
        stack->redo();
        EXPECT_EQ(placed(), after);
    }
}

TEST_F(ToolActions, ConvertToHandmadeReplacesTheTemplateAsOneStep)
{
    canvas()->selectObjects({templ()}, true);
    QCoreApplication::processEvents();
    const vxGraphics before = templ();
    trigger("actionConvert_to_Handmade");
    QUndoStack *stack = canvas()->undoStack();
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("convert to handmade"));
    EXPECT_NE(templ(), before);
    EXPECT_TRUE(StrokesTemplateData::fromHandle(templ()));
}

TEST_F(ToolActions, CloneToFormWaitsForACurveOfAFreeCurveTemplateUnderEdit)
{
    canvas()->selectObjects({templ()}, true);
    QCoreApplication::processEvents();
    // A linear template has no curve to clone.
    EXPECT_FALSE(action("actionClone_to_Form")->isEnabled());
}

namespace {

// The triggered signal's receivers, read from outside.
struct ActionReceivers : QAction
{
    int ofTriggered() const { return receivers(SIGNAL(triggered(bool))); }
};

void walk(QMenu *menu, QList<QAction *> &out)
{
    for (QAction *entry : menu->actions()) {
        if (entry->isSeparator())
            continue;
        if (entry->menu())
            walk(entry->menu(), out);
        else
            out << entry;
    }
}

} // namespace

// Every enabled entry of these menus answers its click: the window connects a handler (the
// connections of an exclusive group and of the menus do not count).
TEST_F(ToolActions, TheMenuWalkFindsNoEnabledEntryWithoutAHandler)
{
    // Entries still waiting for their handler.
    const QStringList waiting = {QStringLiteral("actionNew_strokes")};
    canvas()->selectObjects({form}, true);
    QCoreApplication::processEvents();
    QStringList missing;
    // The walk itself finds an entry that nothing answers.
    QAction unanswered(QStringLiteral("Unanswered"));
    unanswered.setObjectName(QStringLiteral("unanswered"));
    window->findChild<QMenu *>(QStringLiteral("menuTools"))->addAction(&unanswered);
    for (const char *name : {"menuTools", "menuStrokes", "menuMask_2", "menuForms", "menuBatch"}) {
        QMenu *menu = window->findChild<QMenu *>(QLatin1String(name));
        ASSERT_NE(menu, nullptr) << name;
        // The menus refresh their entries as they open.
        emit menu->aboutToShow();
        QList<QAction *> entries;
        walk(menu, entries);
        for (QAction *entry : qAsConst(entries)) {
            if (!entry->isEnabled() || !entry->isVisible() || waiting.contains(entry->objectName()))
                continue;
            // An exclusive group and every menu showing the entry connect to it themselves.
            int own = entry->actionGroup() ? 1 : 0;
            for (QWidget *shown : entry->associatedWidgets())
                own += qobject_cast<QMenu *>(shown) ? 1 : 0;
            if (static_cast<ActionReceivers *>(entry)->ofTriggered() <= own)
                missing << QStringLiteral("%1 › %2 (%3)")
                               .arg(menu->title(), entry->text(), entry->objectName());
        }
    }
    window->findChild<QMenu *>(QStringLiteral("menuTools"))->removeAction(&unanswered);
    EXPECT_EQ(missing, QStringList({QStringLiteral("Tools › Unanswered (unanswered)")}))
        << missing.join(QLatin1Char('\n')).toStdString();
}
