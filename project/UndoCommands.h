#pragma once

#include "model/GraphicsGroupData.h"
#include "model/vxGraphics.h"
#include "project/UndoSnapshot.h"

#include <QList>
#include <QMap>
#include <QTransform>
#include <QUndoCommand>
#include <QVariant>

#include <map>
#include <memory>
#include <vector>

class vGLWidget;

// The frame every undo command of the document stands on. Undo and redo run under an edit hold
// of the document guard, whoever steps the stack: the canvas's undo and redo hold it already,
// but the history view moves the stack itself (QUndoStack::setIndex), and a render pass must not
// walk the tree while a command changes it. No command merges with another.
class UndoCommandFrame : public QUndoCommand
{
public:
    explicit UndoCommandFrame(const QString &text, vGLWidget *canvas,
                              QUndoCommand *parent = nullptr);

    void undo() final;
    void redo() final;
    bool mergeWith(const QUndoCommand *) final { return false; }

protected:
    virtual void undoChange() = 0;
    virtual void redoChange() = 0;

    vGLWidget *canvas;

private:
    bool pushed = false;
};

// Objects recorded whole, for an undo that cannot take a change back by itself: a transform that
// cannot be inverted, a setter that changes more than its own value.
class RecordedObjects
{
public:
    void record(const QList<TGraphicsBase> &objects);
    void restore() const;
    bool isEmpty() const { return snapshots.empty(); }
    void takeHandles(QVector<vxGraphics> &out);

private:
    std::vector<std::pair<vxGraphics, std::unique_ptr<UndoSnapshot>>> snapshots;
};

// Writes one value by property id into objects; the old values are read at construction.
class commSetProperty : public UndoCommandFrame
{
public:
    commSetProperty(const QString &text, quint32 propertyId, const QVariant &value,
                    const QList<TGraphicsBase> &objects, vGLWidget *canvas);
    commSetProperty(const QString &text, quint32 propertyId, int value,
                    const QList<TGraphicsBase> &objects, vGLWidget *canvas);
    commSetProperty(const QString &text, quint32 propertyId, double value,
                    const QList<TGraphicsBase> &objects, vGLWidget *canvas);
    ~commSetProperty() override;
    int id() const override { return 27; }

    enum Kind { DoubleKind = 1, IntKind = 2, VariantKind = 3 };
    struct Value
    {
        vxGraphics object;
        quint32 propertyId = 0;
        qint32 kind = 0;
        double doubleValue = 0.0;
        qint32 intValue = 0;
        QVariant variantValue;
    };

protected:
    void undoChange() override;
    void redoChange() override;

private:
    commSetProperty(const QString &text, const Value &given, const QList<TGraphicsBase> &objects,
                    vGLWidget *canvas);
    static void write(const Value &value);

    QList<TGraphicsBase> objects;
    QList<TGraphicsBase> selection;
    QList<Value> oldValues;
    QList<Value> newValues;
    bool firstRedo = true;
    // The colour mode's setter also resets the colour, which its old value alone cannot bring
    // back: the objects are recorded whole for the undo.
    RecordedObjects sideEffects;
};

// Records whole objects before an edit that its creator makes after the push, and after it at
// the first undo; undo and redo read the objects back in place.
class commEditProperties : public UndoCommandFrame
{
public:
    commEditProperties(const QString &text, int code, const QList<TGraphicsBase> &objects,
                       vGLWidget *canvas);
    ~commEditProperties() override;
    int id() const override { return code; }
    QList<TGraphicsBase> recordedObjects() const { return objects; }

protected:
    void undoChange() override;
    void redoChange() override;

private:
    using SnapshotMap = std::map<quint32, std::unique_ptr<UndoSnapshot>>;
    void recordInto(SnapshotMap &map, const vxGraphics &object);

    int code;
    QList<TGraphicsBase> objects;
    SnapshotMap before;
    SnapshotMap after;
    QList<TGraphicsBase> selectionBefore;
    QList<TGraphicsBase> selectionAfter;
};

// Adds one object to a group (a template to its strokes group or form).
class commAddToModel : public UndoCommandFrame
{
public:
    commAddToModel(const QString &text, const vxGraphics &parent, const vxGraphics &object,
                   vGLWidget *canvas);
    commAddToModel(const QString &text, int index, const vxGraphics &parent,
                   const vxGraphics &object, vGLWidget *canvas);
    ~commAddToModel() override;
    int id() const override { return 4; }

protected:
    void undoChange() override;
    void redoChange() override;

private:
    int index;
    vxGraphics parent;
    QList<TGraphicsBase> objects;
    vxGraphics strokesGroup;
    QList<TGraphicsBase> selection;
    bool selectionRecorded = false;
};

// Removes the children of a group (normally the selection) from their parents.
class commDelete : public UndoCommandFrame
{
public:
    commDelete(const QString &text, const vxGraphics &group, vGLWidget *canvas);
    ~commDelete() override;
    int id() const override { return 3; }
    bool isEmpty() const { return objects.isEmpty(); }

protected:
    void undoChange() override;
    void redoChange() override;

private:
    QList<TGraphicsBase> objects;
    QMap<quint32, vxGraphics> parents;
    QMap<quint32, int> indexes;
};

// Puts objects into a new section layer captioned "Layer".
class commGroupObjects : public UndoCommandFrame
{
public:
    commGroupObjects(const QString &text, const QList<TGraphicsBase> &objects, vGLWidget *canvas);
    ~commGroupObjects() override;
    int id() const override { return 1; }
    vxGraphics layer() const { return newLayer; }

protected:
    void undoChange() override;
    void redoChange() override;

private:
    struct Record
    {
        int index;
        vxGraphics parent;
    };
    QList<TGraphicsBase> objects;
    QList<Record> records;
    vxGraphics newLayer;
    vxGraphics commonParent;
    vxGraphics model;
    GroupStructure structure;
    int layerIndex = -1;
    bool grouped = false;
};

// Dissolves a section layer into its parent.
class commUngroupObjects : public UndoCommandFrame
{
public:
    commUngroupObjects(const QString &text, const vxGraphics &layer, vGLWidget *canvas);
    ~commUngroupObjects() override;
    int id() const override { return 2; }

protected:
    void undoChange() override;
    void redoChange() override;

private:
    QList<TGraphicsBase> children;
    vxGraphics layer;
    vxGraphics layerParent;
    int index = -1;
};

// Moves objects into a target group, before the child standing `position` places from its end.
class commReorderObjects : public UndoCommandFrame
{
public:
    commReorderObjects(const QString &text, const vxGraphics &target,
                       const QList<TGraphicsBase> &objects, int position, vGLWidget *canvas);
    ~commReorderObjects() override;
    int id() const override { return 1; }

protected:
    void undoChange() override;
    void redoChange() override;

private:
    struct Record
    {
        int index;
        vxGraphics object;
        vxGraphics parent;
    };
    vxGraphics target;
    QList<TGraphicsBase> objects;
    QList<Record> records;
    int position;
    // A form moved under another picture, or one the move's refresh meets, has its mask map
    // fitted to its picture by the next validation; moving back does not give the cut pixels
    // back, so the undo puts them back.
    PictureSlots pictures;
};

// Records one object before and after a change its creator makes (storeAfterState, then push).
class commChangeObject : public UndoCommandFrame
{
public:
    commChangeObject(const QString &text, const vxGraphics &object, vGLWidget *canvas);
    ~commChangeObject() override;
    int id() const override { return 38; }
    void storeAfterState();

protected:
    void undoChange() override;
    void redoChange() override;

private:
    vxGraphics object;
    QList<TGraphicsBase> selection;
    UndoSnapshot after;
    UndoSnapshot before;
    bool firstRedoDone = false;
};

// Gives each object the transform T (groups pass it to what they hold); undo gives the inverse.
class commChangeTransformation : public UndoCommandFrame
{
public:
    commChangeTransformation(const QString &text, const QList<TGraphicsBase> &objects,
                             const QTransform &transform, vGLWidget *canvas,
                             QUndoCommand *parent = nullptr);
    commChangeTransformation(const QString &text, const vxGraphics &object,
                             const QTransform &transform, vGLWidget *canvas,
                             QUndoCommand *parent = nullptr);
    ~commChangeTransformation() override;
    int id() const override { return 25; }

protected:
    void undoChange() override;
    void redoChange() override;

private:
    QList<TGraphicsBase> objects;
    QTransform transform;
    // Recorded at the first redo, not at construction: as a later child of a macro the command
    // is made before the children ahead of it have run.
    RecordedObjects recorded;
    // Which recorded objects already showed this step's transform (a drag moves what it drags
    // before it pushes the step): their undo shows them unmoved again.
    QVector<bool> shownMoved;
};

// Applies T to objects through a group made for the purpose; their parents stay as they were.
class commApplyTransform : public UndoCommandFrame
{
public:
    commApplyTransform(const QString &text, const QList<TGraphicsBase> &objects,
                       const QTransform &transform, vGLWidget *canvas,
                       QUndoCommand *parent = nullptr);
    ~commApplyTransform() override;

protected:
    void undoChange() override;
    void redoChange() override;

private:
    vxGraphics group;
    QTransform transform;
    RecordedObjects recorded; // at the first redo, as for commChangeTransformation
};

// Replaces a section layer's own source picture.
class commChangeSourcePict : public UndoCommandFrame
{
public:
    commChangeSourcePict(const QString &text, const vxGraphics &section, const vxGraphics &picture,
                         vGLWidget *canvas);
    ~commChangeSourcePict() override;
    int id() const override { return 30; }

protected:
    void undoChange() override;
    void redoChange() override;

private:
    vxGraphics section;
    // The section's own picture at construction; null when it showed an inherited one.
    vxGraphics oldPicture;
    vxGraphics newPicture;
};

// The push of a property edit that the property panels request through the hub: one
// commSetProperty titled "edit <caption>" over the objects, pushed on the canvas's stack (with
// notification only for the template's colour mode). The project handler's two request slots
// call these.
void pushPropertyEdit(vGLWidget *canvas, quint32 propertyId, double value,
                      const QList<TGraphicsBase> &objects);
void pushPropertyEdit(vGLWidget *canvas, quint32 propertyId, int value,
                      const QList<TGraphicsBase> &objects);
// Several property edits of one gesture (a thickness drag that moves both knobs, a row applied
// at once) as one step of the canvas's history, named after the first property's edit. Each
// begin needs its end.
void beginPropertyEdits(vGLWidget *canvas, quint32 firstPropertyId);
void endPropertyEdits(vGLWidget *canvas);
// What vGLWidget::executeStoreUndoData does: a commEditProperties pushed without notification,
// before the caller changes the objects.
void storeUndoData(vGLWidget *canvas, const QString &text, int code,
                   const QList<TGraphicsBase> &objects);
