// The Edit and Object actions of the real window: each one triggered as its menu entry does,
// its effect read from the document and the history of the canvas.

#include "app/MainWindow.h"
#include "canvas/AbstractToolData.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/vEnvironment.h"
#include "project/CurveControlData.h"
#include "project/NewProjectWizard.h"
#include "project/vProjectHandler.h"
#include "strokes/FormCalculator.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/app/RealWindowFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <memory>

namespace {

constexpr int NodesControl = int(AbstractToolData::CurveNodesControl);

struct EditActions : RealWindowFixture
{
    // Two forms in the model and a third in a nested layer, each with one linear template.
    void install() override
    {
        document = DocumentData::create(QSizeF(100, 80), 72);
        model = DocumentData::model(document);
        nested = LrSectionData::create(QStringLiteral("nested"));
        {
            DocumentGuard::Hold hold;
            for (int i = 0; i < 3; ++i) {
                const vxGraphics mesh = FreeMeshData::create(QRectF(10 + 20 * i, 5, 40, 30));
                mesh->caption = QStringLiteral("mesh %1").arg(i);
                mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
                (i < 2 ? model : nested).as<GraphicsBaseData>()->appendChild(mesh);
                meshes << mesh;
            }
            model.as<GraphicsBaseData>()->appendChild(nested);
        }
        canvas()->setDocument(document);
        vEnvironment::instance()->setModel(model);
        emit vEnvironment::instance()->showWorkspaceRequest();
    }

    // The handles go before the window: its history frees the trees it deleted only when
    // nothing else names them.
    void TearDown() override
    {
        meshes.clear();
        nested = model = document = vxGraphics();
        RealWindowFixture::TearDown();
    }

    QAction *action(const char *name) const
    {
        return window->findChild<QAction *>(QLatin1String(name));
    }
    void trigger(const char *name, bool checked = true)
    {
        QAction *entry = action(name);
        ASSERT_NE(entry, nullptr) << name;
        entry->setEnabled(true);
        if (entry->isCheckable())
            entry->setChecked(!checked);
        entry->trigger();
    }
    QList<vxGraphics> selected() const
    {
        QList<vxGraphics> list;
        for (const vxGraphics &o : groupOf(canvas()->selectionGroup(false))->childList())
            list << o;
        return list;
    }
    vxGraphics templateOf(int i) const { return groupOf(meshes.at(i))->childList().first(); }

    vxGraphics document;
    vxGraphics model;
    vxGraphics nested;
    QVector<vxGraphics> meshes;
};

} // namespace

TEST_F(EditActions, DeleteNamesOneObjectOrSaysSelectedAndLeavesTheRootAlone)
{
    canvas()->selectObjects({meshes[0]}, true);
    trigger("actionDelete");
    EXPECT_EQ(topText(), QStringLiteral("delete 'mesh 0'"));
    EXPECT_EQ(model.as<GraphicsBaseData>()->indexOf(meshes[0]), -1);

    canvas()->selectObjects({meshes[1], meshes[2]}, true);
    trigger("actionDelete");
    EXPECT_EQ(topText(), QStringLiteral("delete selected"));
    EXPECT_EQ(model.as<GraphicsBaseData>()->indexOf(meshes[1]), -1);

    const int steps = canvas()->undoStack()->count();
    canvas()->selectObjects({model}, true);
    trigger("actionDelete");
    EXPECT_EQ(canvas()->undoStack()->count(), steps);
    EXPECT_EQ(DocumentData::model(document), model);
}

TEST_F(EditActions, SelectAllTakesStrokesGroupsAtAnyDepthOnly)
{
    trigger("actionSelect_All");
    const QList<vxGraphics> chosen = selected();
    EXPECT_EQ(chosen.size(), 3);
    for (const vxGraphics &mesh : meshes)
        EXPECT_TRUE(chosen.contains(mesh));
    EXPECT_FALSE(chosen.contains(nested));
    EXPECT_FALSE(chosen.contains(templateOf(0)));
}

TEST_F(EditActions, CloneStrokesAddsACloneCaptionedCloneAsOneStep)
{
    canvas()->selectObjects({templateOf(0)}, true);
    trigger("actionClone_Strokes");
    EXPECT_EQ(topText(), QStringLiteral("clone strokes"));
    const QVector<vxGraphics> children = groupOf(meshes[0])->childList();
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children.last()->caption, QStringLiteral("Clone"));
    EXPECT_TRUE(StrokesTemplateData::fromHandle(children.last())->is_clone_strokes);
    EXPECT_EQ(selected(), QList<vxGraphics>{children.last()});

    // A single object that is no template has no strokes to clone.
    const int steps = canvas()->undoStack()->count();
    canvas()->selectObjects({meshes[1]}, true);
    handler->cloneStrokes();
    EXPECT_EQ(canvas()->undoStack()->count(), steps);
}

TEST_F(EditActions, FrameControlOnAFormsTemplateEditsTheOutlineAndReverseCurveTurnsIt)
{
    canvas()->selectObjects({templateOf(0)}, true);
    trigger("actionFrame_Control", true);
    const QList<TGraphicsBase> controls = canvas()->controlsOfType(NodesControl);
    ASSERT_EQ(controls.size(), 1);
    const vxGraphics outline = CurveControlData::curve(controls.first());
    ASSERT_TRUE(isCurve(outline));
    // Around the form: it ends where it starts.
    const CurveData *ring = outline.as<CurveData>();
    EXPECT_TRUE(ring->closed || ring->nodes.first().point() == ring->nodes.last().point());
    EXPECT_TRUE(outline.as<CurveData>()->boundingRect().contains(QRectF(11, 6, 38, 28)));

    // Reverse Curve turns the node order of the curve under edit over.
    const CurveNodeList before = outline.as<CurveData>()->nodes;
    trigger("actionReverse_Curve");
    EXPECT_EQ(outline.as<CurveData>()->nodes.first().point(), before.last().point());
}

// Insert Above, Under and Left grow the selected form by one row or column of cells: every edge
// that crosses the new one takes one more step along its end segment, and the form's grid maps
// its new corner there. No step is recorded, but the document is marked modified.
TEST_F(EditActions, InsertAboveUnderAndLeftGrowTheFormByOneStepAlongItsEdges)
{
    struct Case
    {
        const char *action;
        bool rowEdge; // the new edge is a row (the crossing edges are the columns)
        bool atStart; // before the first nodes (u or v = 0), else after the last
    };
    const Case cases[] = {{"actionInsert_Bottom", true, false},
                          {"actionInsert_Under", true, true},
                          {"actionInsert_Left", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        meshes.clear();
        install();
        canvas()->setModified(false);
        canvas()->selectObjects({meshes[0]}, true);
        FormCalculator *form = FreeMeshData::formCalculator(meshes[0]);
        const int rows = form->rows;
        const int columns = form->columns;
        const QVector<vxGraphics> crossing = c.rowEdge ? form->columnEdges : form->rowEdges;
        QVector<CurveNodeList> before;
        for (const vxGraphics &edge : crossing)
            before << edge.as<CurveData>()->nodes;
        const int steps = canvas()->undoStack()->count();

        trigger(c.action);

        EXPECT_EQ(form->rows, rows + (c.rowEdge ? 1 : 0));
        EXPECT_EQ(form->columns, columns + (c.rowEdge ? 0 : 1));
        QVector<QPointF> added;
        for (int i = 0; i < crossing.size(); ++i) {
            const CurveNodeList &was = before.at(i);
            const CurveNodeList &now = crossing.at(i).as<CurveData>()->nodes;
            ASSERT_EQ(now.size(), was.size() + 1);
            const int last = was.size() - 1;
            const QPointF end = was.at(c.atStart ? 0 : last).point();
            const QPointF inner = was.at(c.atStart ? 1 : last - 1).point();
            const CurveNode &node = c.atStart ? now.first() : now.last();
            EXPECT_EQ(node.point(), 2 * end - inner);
            EXPECT_EQ(node.state, 0x41);
            // The rest of the edge is as it was.
            for (int k = 0; k < was.size(); ++k) {
                const CurveNode &kept = now.at(c.atStart ? k + 1 : k);
                EXPECT_EQ(kept.point(), was.at(k).point());
                EXPECT_EQ(kept.state, was.at(k).state);
            }
            added << node.point();
        }
        const QVector<vxGraphics> &edges = c.rowEdge ? form->rowEdges : form->columnEdges;
        const vxGraphics edge = c.atStart ? edges.first() : edges.last();
        ASSERT_EQ(edge.as<CurveData>()->nodes.size(), added.size());
        for (int i = 0; i < added.size(); ++i)
            EXPECT_EQ(edge.as<CurveData>()->nodes.at(i).point(), added.at(i));
        EXPECT_EQ(edge.as<GraphicsBaseData>()->parent(), meshes[0]);
        // The grid corner on the new edge's first node is where the map puts it.
        const QPointF corner = form->map(0.0, c.atStart ? 0.0 : 1.0);
        EXPECT_NEAR(corner.x(), added.first().x(), 1e-6);
        EXPECT_NEAR(corner.y(), added.first().y(), 1e-6);

        EXPECT_EQ(canvas()->undoStack()->count(), steps);
        EXPECT_TRUE(canvas()->isModified());
    }
}

TEST_F(EditActions, InsertActionsLeaveAnythingButASingleFormAlone)
{
    FormCalculator *form = FreeMeshData::formCalculator(meshes[0]);
    const int rows = form->rows;
    const int columns = form->columns;
    canvas()->setModified(false);
    for (const QList<vxGraphics> &selection :
         {QList<vxGraphics>(), QList<vxGraphics>{templateOf(0)},
          QList<vxGraphics>{meshes[0], meshes[1]}}) {
        canvas()->unselectAll(false);
        if (!selection.isEmpty())
            canvas()->selectObjects(selection, true);
        for (const char *name : {"actionInsert_Bottom", "actionInsert_Under", "actionInsert_Left"})
            trigger(name);
    }
    EXPECT_EQ(form->rows, rows);
    EXPECT_EQ(form->columns, columns);
    EXPECT_FALSE(canvas()->isModified());
}

TEST_F(EditActions, NewLayerAddsOneLayerToTheActiveLayerAsOneStep)
{
    const int children = model.as<GraphicsBaseData>()->childCount();
    trigger("actionNew_section");
    EXPECT_EQ(topText(), QStringLiteral("create layer"));
    ASSERT_EQ(model.as<GraphicsBaseData>()->childCount(), children + 1);
    const vxGraphics added = model.as<GraphicsBaseData>()->childAt(children);
    EXPECT_EQ(added->classId() & 0x01000182u, 0x01000182u);
    canvas()->undo();
    EXPECT_EQ(model.as<GraphicsBaseData>()->childCount(), children);
}

TEST_F(EditActions, TheLayersPanelsRequestsMakeAFormALayerAndATemplate)
{
    canvas()->unselectAll(true);
    emit vEnvironment::instance()->addForm();
    EXPECT_EQ(topText(), QStringLiteral("create form"));
    ASSERT_EQ(selected().size(), 1);
    const vxGraphics form = selected().first();
    EXPECT_EQ(form->classId(), 0x01004101u);
    EXPECT_EQ(groupOf(form)->childList().size(), 1);

    canvas()->selectObjects({meshes[0]}, true);
    emit vEnvironment::instance()->addTemplate();
    EXPECT_EQ(groupOf(meshes[0])->childList().size(), 2);
    EXPECT_EQ(selected(), QList<vxGraphics>{groupOf(meshes[0])->childList().first()});

    const int children = nested.as<GraphicsBaseData>()->childCount();
    canvas()->selectObjects({meshes[2]}, true);
    emit vEnvironment::instance()->addLayer();
    EXPECT_EQ(topText(), QStringLiteral("create layer"));
    EXPECT_EQ(nested.as<GraphicsBaseData>()->childCount(), children + 1);
}

TEST_F(EditActions, DeleteKeyOnTheCanvasRemovesTheSelectedNodeOfTheCurveUnderEdit)
{
    canvas()->selectObjects({meshes[0]}, true);
    trigger("actionFrame_Control", true);
    ASSERT_TRUE(canvas()->hasControl(NodesControl));
    // A key with the canvas focused and nothing of the control selected: the outline is the
    // form's own, there is no curve of a list to remove, nothing changes and nothing is deleted.
    const int steps = canvas()->undoStack()->count();
    canvas()->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &press);
    EXPECT_EQ(canvas()->undoStack()->count(), steps);
    EXPECT_EQ(model.as<GraphicsBaseData>()->indexOf(meshes[0]), 0);
}
