#pragma once

#include "meshes/FreeMeshData.h"
#include "project/UndoCommands.h"

#include <QString>

// Undo commands of a form's grid: edge inserts and removals, a generator's whole form, and
// wrinkle removal. Redo and undo run under an edit hold of the document guard (UndoCommandFrame).

// Whether a form generator's record can be applied: its counts match its lists, it has two edges
// each way and at most 10,000 edges, every edge has two nodes or more, its grid-node indexes lie
// in their edge's node list, every row flags one crossing per column (a ring's last column is its
// first, met again at the row's dropped last node) and every column one per row, and it holds no
// NaN or infinite coordinate. The record comes from
// generators and plug-ins, so a faulty one is refused whole; `why` tells what is wrong.
bool checkFormApplyData(const FormApplyData &data, QString *why = nullptr);
constexpr int FormApplyMaxEdges = 10000;
constexpr int FormApplyMaxNodes = 1000000;

// The grid of a mesh as XML, complete at every record (each edge written whole, not as a
// reference to an earlier record), read back into the same edge objects.
class GridSnapshot
{
public:
    ~GridSnapshot();
    void record(const vxGraphics &mesh);
    void restore(const vxGraphics &mesh) const;
    void takeHandles(QVector<vxGraphics> &out);

private:
    QByteArray text;
    QVector<vxGraphics> edges;
};

class commInsertEdge : public UndoCommandFrame
{
public:
    commInsertEdge(const QString &text, int side, const vxGraphics &edge, const vxGraphics &mesh,
                   vGLWidget *canvas);
    ~commInsertEdge() override;
    int id() const override { return 33; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    vxGraphics mesh;
    vxGraphics edge;
    int side;
    GridSnapshot before;
    // Later redos read the first one's result back: inserting again would make a new edge
    // object, and commands higher on the stack hold the one the first redo made.
    GridSnapshot after;
    bool inserted = false;
    bool afterTaken = false;
};

class commRemoveEdgeFromMesh : public UndoCommandFrame
{
public:
    commRemoveEdgeFromMesh(const QString &text, const vxGraphics &edge, const vxGraphics &mesh,
                           vGLWidget *canvas);
    ~commRemoveEdgeFromMesh() override;
    int id() const override { return 32; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    vxGraphics mesh;
    vxGraphics edge;
    GridSnapshot before;
};

// Applies a form generator's result to a mesh; later redos read the recorded result back, so
// the generator is not needed again.
class commApplyFormData : public UndoCommandFrame
{
public:
    commApplyFormData(const QString &text, const vxGraphics &mesh, const FormApplyData &formData,
                      const QString &parameters, const QTransform &transform, int propertyId,
                      vGLWidget *canvas);
    ~commApplyFormData() override;
    int id() const override { return 35; }
    // False when the record was refused: the command changes nothing.
    bool isValid() const { return valid; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    vxGraphics mesh;
    FormApplyData formData;
    QString parameters;
    QTransform transform;
    int propertyId;
    QList<TGraphicsBase> selection;
    UndoSnapshot after;
    UndoSnapshot before;
    bool applied = false;
    bool valid = false;
};

class commRemoveWrinkles : public UndoCommandFrame
{
public:
    commRemoveWrinkles(const QString &text, const vxGraphics &curve, const vxGraphics &group,
                       vGLWidget *canvas);
    ~commRemoveWrinkles() override;
    int id() const override { return 36; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    vxGraphics group;
    vxGraphics curve;
    int index = -1;
};
