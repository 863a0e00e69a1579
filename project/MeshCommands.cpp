/*
 * Checks generated grids and makes grid edits of a mesh undoable by reading recorded states back
 * instead of working out inverse edits. A redo records the mesh before it changes it, so an undo
 * has something to read only after a redo has run. Inserting an edge and applying a form also keep
 * the state after the change, and later redos read that back rather than run the edit again.
 * Removing a wrinkle needs only its place in the list. Changes end with a render request, and
 * destructors gather the handles they hold and release them together.
 */
#include "project/MeshCommands.h"

#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "model/XmlIoContext.h"
#include "model/XmlWrittenText.h"
#include "model/vEnvironment.h"

#include <QDomDocument>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

void startMeshRender()
{
    emit vEnvironment::instance()->startRender();
}

// Gives an empty list when there is no canvas or no selection group, so the caller can store the
// result without a test.
QList<TGraphicsBase> selectedMeshObjects(vGLWidget *canvas)
{
    const vxGraphics group = canvas ? canvas->selectionGroup(false) : vxGraphics();
    return groupOf(group) ? groupOf(group)->childList().toList() : QList<TGraphicsBase>();
}

bool finitePoint(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}

// Returns false so that a check can give its reason and leave in one statement; with a null `why`
// the reason is dropped.
bool refuseMesh(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

} // namespace

// Stops at the first fault, so `why` holds a single reason, and a record that passes leaves `why`
// as it was. The count tests come first because they need no walk over the nodes.
bool checkFormApplyData(const FormApplyData &data, QString *why)
{
    const int rowEdges = data.rowCurves.size();
    const int columnEdges = data.columnCurves.size();
    if (rowEdges + columnEdges > FormApplyMaxEdges)
        return refuseMesh(why, QStringLiteral("more than %1 edges").arg(FormApplyMaxEdges));
    if (rowEdges < 2 || columnEdges < 2)
        return refuseMesh(why, QStringLiteral("fewer than two edges in a direction"));
    // The counts are of the spaces between edges, not of the edges: 4 row edges and 6 column edges
    // go with 3 rows and 5 columns.
    if (data.rows != rowEdges - 1 || data.columns != columnEdges - 1)
        return refuseMesh(why, QStringLiteral("counts do not match the edge lists"));
    if (!finitePoint(data.center.x(), data.center.y()))
        return refuseMesh(why, QStringLiteral("centre is not a number"));
    // One total for both directions, in 64 bits. It is tested as each edge is added and before
    // that edge's nodes are read, so a record that is too large is dropped early.
    qint64 nodes = 0;
    for (const QList<FormCurveData> *list : {&data.rowCurves, &data.columnCurves}) {
        // A ring's rows lose their repeated last node: they need three.
        const int least = data.closed && list == &data.rowCurves ? 3 : 2;
        for (const FormCurveData &edge : *list) {
            const int n = edge.nodes.size();
            nodes += n;
            if (n < least)
                return refuseMesh(why, QStringLiteral("an edge with too few nodes"));
            if (nodes > FormApplyMaxNodes)
                return refuseMesh(why, QStringLiteral("more than %1 nodes").arg(FormApplyMaxNodes));
            for (const CurveNode &node : edge.nodes) {
                if (!finitePoint(node.x, node.y))
                    return refuseMesh(why, QStringLiteral("a node is not a number"));
            }
            // Must come before the crossings are counted: the count below tests only the upper
            // bound, and a negative index would write in front of the flag array.
            for (int index : edge.gridNodes) {
                if (index < 0 || index >= n)
                    return refuseMesh(why, QStringLiteral("a grid node index out of range"));
            }
            // Every row crosses every column once and every column every row: a crossing more
            // or less has no edge to meet, and the grid read back from the applied form would
            // pair its nodes with other edges than the form showed. A ring's row drops its last
            // node (the first again), and with it a flag on that node.
            const bool row = list == &data.rowCurves;
            // For a closed row of 5 nodes 4 are kept, so grid nodes 0, 2 and 4 count as two
            // crossings. That fits a ring of 2 columns, whose 3 column edges include the first one
            // met again.
            const int kept = row && data.closed ? n - 1 : n;
            // The array does not clear bools by itself, so it is filled before use. Up to 64 flags
            // need no heap allocation; longer edges still work.
            QVarLengthArray<bool, 64> flagged(kept);
            std::fill(flagged.begin(), flagged.end(), false);
            int crossings = 0;
            for (int index : edge.gridNodes) {
                // A node listed twice counts once: the indexes 0, 3, 3 make two crossings. Without
                // the flags a repeated index could stand in for a missing crossing and pass the
                // test.
                if (index < kept && !flagged[index]) {
                    flagged[index] = true;
                    ++crossings;
                }
            }
            // In an open form of 3 rows and 4 columns a row edge must cross 5 column edges and a
            // column edge 4 row edges. Closing affects the rows only, so the wanted number for
            // columns is the same in both cases.
            const int wanted = row ? (data.closed ? data.columns : data.columns + 1) : data.rows + 1;
            if (crossings != wanted)
                return refuseMesh(why,
                                  QStringLiteral("an edge crosses %1 edges where the form has %2")
                                      .arg(crossings)
                                      .arg(wanted));
        }
    }
    return true;
}

// GridSnapshot ------------------------------------------------------------------------------------

GridSnapshot::~GridSnapshot()
{
    // Finds nothing to release when the owning command has already taken the handles.
    QVector<vxGraphics> held;
    takeHandles(held);
    releaseDetachedObjects(std::move(held));
}

void GridSnapshot::takeHandles(QVector<vxGraphics> &out)
{
    // Leaves the list empty, so the same handles are not given out twice. The text stays, but a
    // restore after this would have no recorded objects to read it back into; call it only when
    // the snapshot is finished with.
    out += std::exchange(edges, {});
}

void GridSnapshot::record(const vxGraphics &mesh)
{
    // Cleared before the test below, so recording something that is not a mesh leaves an empty
    // snapshot, which restore ignores, and not the state of an earlier record.
    text.clear();
    edges.clear();
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    if (!m)
        return;
    for (const vxGraphics &edge : m->rowEdges + m->columnEdges) {
        // An edge that stands in the lists more than once is held once, and empty places are
        // skipped.
        if (edge && !edges.contains(edge)) {
            // Numbered, so that the read puts the content back into this very object.
            edge->ensureObjectId();
            edges.append(edge);
        }
    }
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("before"));
    document.appendChild(element);
    // A context of its own for every record: one shared over the command's life would write
    // edges met before as bare references, and reading those back would keep the grid nodes an
    // edit changed on the crossing edges.
    XmlIoContext context;
    context.compressCurves = 2;
    m->writeGrid(element, document, &context);
    // Written without indentation or line breaks, which keeps the text held by each undo step
    // small.
    text = document.toByteArray(-1);
}

void GridSnapshot::restore(const vxGraphics &mesh) const
{
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    // With an empty snapshot, or text that does not load, the mesh keeps the grid it has.
    if (!m || text.isEmpty())
        return;
    QDomDocument document;
    if (!loadWrittenXml(text, document))
        return;
    // Pre-filled with the recorded edges: the read puts their content back into the same curve
    // objects, so handles to edges (held by commands lower on the stack) stay the mesh's edges.
    XmlIoContext context;
    for (const vxGraphics &edge : edges) {
        if (edge->objectId() != 0)
            context.objects.insert(edge->objectId(), edge);
    }
    m->readGrid(document.documentElement(), &context);
    // Marked here, so callers that only restore need no mark of their own.
    mesh->markChanged();
}

// commInsertEdge ----------------------------------------------------------------------------------

commInsertEdge::commInsertEdge(const QString &text, int side, const vxGraphics &edge,
                               const vxGraphics &mesh, vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), mesh(mesh), edge(edge), side(side)
{}

commInsertEdge::~commInsertEdge()
{
    // The handles are copied out before the members are reset, and the snapshots are emptied too,
    // so the release below gets everything this command held in one list.
    QVector<vxGraphics> held{mesh, edge};
    mesh.reset();
    edge.reset();
    before.takeHandles(held);
    after.takeHandles(held);
    releaseDetachedObjects(std::move(held));
}

void commInsertEdge::redoChange()
{
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    if (!m)
        return;
    // Set only by an undo, so the first redo always goes on to the insert.
    if (afterTaken) {
        after.restore(mesh);
        startMeshRender();
        return;
    }
    before.record(mesh);
    const bool rowSide = side == 0 || side == 1;
    // Sides 0 and 1 look among the row edges, 2 and 3 among the column edges. The index is looked
    // up at the time of the insert, not when the command is made, so it fits the grid as it stands
    // now.
    const int index = (rowSide ? m->rowEdges : m->columnEdges).indexOf(edge);
    // An edge that is not one of the side's direction gives no place to insert at.
    if (index >= 0) {
        switch (side) {
        case 0:
            m->insertRowEdgeAbove(index);
            break;
        case 1:
            m->insertRowEdgeUnder(index);
            break;
        case 2:
            m->insertColumnEdgeLeft(index);
            break;
        case 3:
            m->insertColumnEdgeRight(index);
            break;
        default:
            break;
        }
        mesh->markChanged();
    }
    // Set even when no place was found: the undo then records the unchanged grid, and later redos
    // read that back.
    inserted = true;
    startMeshRender();
}

void commInsertEdge::undoChange()
{
    // Taken here rather than at the insert: the update after it pulls the new crossings into
    // place, and a redo must give back the grid as it stood then.
    if (inserted && !afterTaken) {
        // Has to come before the restore below, which overwrites the grid that this records.
        after.record(mesh);
        afterTaken = true;
    }
    before.restore(mesh);
    startMeshRender();
}

// commRemoveEdgeFromMesh --------------------------------------------------------------------------

commRemoveEdgeFromMesh::commRemoveEdgeFromMesh(const QString &text, const vxGraphics &edge,
                                               const vxGraphics &mesh, vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), mesh(mesh), edge(edge)
{}

commRemoveEdgeFromMesh::~commRemoveEdgeFromMesh()
{
    QVector<vxGraphics> held{mesh, edge};
    mesh.reset();
    edge.reset();
    before.takeHandles(held);
    releaseDetachedObjects(std::move(held));
}

void commRemoveEdgeFromMesh::redoChange()
{
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    if (!m)
        return;
    // Recorded and removed anew at every redo. This works because the undo reads the grid back
    // into the same edge objects, so `edge` still names an edge of the mesh.
    before.record(mesh);
    m->removeGridEdge(edge);
    mesh->markChanged();
    startMeshRender();
}

void commRemoveEdgeFromMesh::undoChange()
{
    before.restore(mesh);
    startMeshRender();
}

// commApplyFormData -------------------------------------------------------------------------------

commApplyFormData::commApplyFormData(const QString &text, const vxGraphics &mesh,
                                     const FormApplyData &formData, const QString &parameters,
                                     const QTransform &transform, int propertyId,
                                     vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), mesh(mesh), formData(formData), parameters(parameters),
      transform(transform), propertyId(propertyId)
{
    QString why;
    // Checked once, here; a refused command can still be pushed, as its redo and undo return at
    // once. When the mesh itself is of the wrong kind the record is not checked, `why` stays empty
    // and nothing is logged.
    valid = FreeMeshData::fromHandle(mesh) && checkFormApplyData(formData, &why);
    if (!valid && !why.isEmpty())
        qWarning("A form was refused: %s.", qPrintable(why));
}

commApplyFormData::~commApplyFormData()
{
    QVector<vxGraphics> held = selection.toVector();
    held << mesh;
    selection.clear();
    mesh.reset();
    before.takeHandles(held);
    after.takeHandles(held);
    releaseDetachedObjects(std::move(held));
}

void commApplyFormData::redoChange()
{
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    if (!valid || !m)
        return;
    if (!applied) {
        before.record(mesh);
        // A mesh that does not take the data turns the command off for good, so the undo and later
        // redos do nothing.
        if (!m->applyFormData(formData)) {
            valid = false;
            return;
        }
        mesh->setProperty(quint32(propertyId), QVariant(parameters));
        FreeMeshData::setCenter(mesh, formData.center);
        // Recorded after the grid, the property and the centre are set, since later redos run none
        // of these steps and rely on this snapshot alone.
        after.record(mesh);
        // Taken at the first redo only. When the canvas does not accumulate its selection the list
        // stays empty, and undo and later redos select that empty list.
        if (canvas && canvas->accumulateSelection())
            selection = selectedMeshObjects(canvas);
        applied = true;
    } else {
        after.restore(mesh);
        if (canvas)
            canvas->selectObjects(selection, true);
    }
    mesh->markChanged();
    startMeshRender();
}

void commApplyFormData::undoChange()
{
    // Before a form has been applied there is no recorded state to go back to.
    if (!valid || !applied)
        return;
    before.restore(mesh);
    mesh->markChanged();
    if (canvas)
        canvas->selectObjects(selection, true);
    startMeshRender();
}

// commRemoveWrinkles ------------------------------------------------------------------------------

commRemoveWrinkles::commRemoveWrinkles(const QString &text, const vxGraphics &curve,
                                       const vxGraphics &group, vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), group(group), curve(curve)
{}

commRemoveWrinkles::~commRemoveWrinkles()
{
    QVector<vxGraphics> held{group, curve};
    group.reset();
    curve.reset();
    releaseDetachedObjects(std::move(held));
}

void commRemoveWrinkles::redoChange()
{
    StrokesGroupData *g = StrokesGroupData::fromHandle(group);
    if (!g)
        return;
    // Looked up at every redo and kept for the undo, so the order of the list survives: taking B
    // out of A, B, C stores 1, and inserting at 1 gives A, B, C again.
    index = g->wrinkles.indexOf(curve);
    if (index >= 0)
        g->wrinkles.removeAt(index);
    g->invalidate(1);
    startMeshRender();
}

void commRemoveWrinkles::undoChange()
{
    StrokesGroupData *g = StrokesGroupData::fromHandle(group);
    if (!g || !curve)
        return;
    if (index < 0)
        g->wrinkles.append(curve);
    else
        g->wrinkles.insert(index, curve);
    g->invalidate(1);
    startMeshRender();
}
