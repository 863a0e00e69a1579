#pragma once

#include "model/DetachedRelease.h"
#include "model/vxGraphics.h"
#include "project/UndoPayload.h"

#include <QImage>
#include <QRectF>
#include <QTransform>
#include <QVector>

// The pictures held by objects of sub-trees, by handle with the pictures' own transforms: a
// section's and a strokes group's own source picture and a template's pass pictures. Putting
// them back undoes any replacement (a moved section bakes its picture into a new one).
class PictureSlots
{
public:
    void record(const QVector<vxGraphics> &objects);
    void restore() const;
    // Moves every handle out, for the owner's release.
    void takeHandles(QVector<vxGraphics> &out);

private:
    struct Slot
    {
        vxGraphics holder;
        quint32 slot;
        vxGraphics picture;
        QTransform transform;
        // A strokes group's "is_transparent": its XML leaves it out while the group has neither
        // a raster nor a vector mask, and a read then clears it.
        bool transparent = false;
    };
    QVector<Slot> entries;
    // Strokes groups' raster mask maps with their rectangles and built mask pictures: a move
    // re-maps a joined map in whole pixels, which the inverse move does not give back, and a
    // rebuild after a read would fit the map anew. Built pictures are never written again, so
    // keeping them by handle is safe; but a picture as large as its map kept by every step
    // doubles what a step holds, so one built from the map as it stands is built again instead.
    struct MaskMap
    {
        vxGraphics group;
        QImage map;
        QRectF rect;
        int resolution; // the picture's dpi the map was made for
        vxGraphics picture; // null where builtFromMap
        bool dirty;
        bool builtFromMap;
    };
    QVector<MaskMap> maskMaps;
};

// One object recorded as XML by its own write operation, for an undo command to restore in place
// by its own read operation.
//
// The read reuses the objects the recorded sub-tree consisted of: the read context is filled
// beforehand with the object's recorded and current descendants by serial, so a group that reads
// its children back gets the same child objects, and commands lower on the stack keep acting on
// the objects that are in the document. What templates drew (strokes and their source curves) is
// neither written nor held: the read leaves it as it stands, and a pass draws it again. Pictures
// are kept by handle, never written: the recorded picture entries (a section's and a strokes
// group's own source picture, a template's pass pictures) are put back after the read. The XML
// text is a payload of the undo budget.
class UndoSnapshot
{
public:
    UndoSnapshot() = default;
    ~UndoSnapshot();
    UndoSnapshot(const UndoSnapshot &) = delete;
    UndoSnapshot &operator=(const UndoSnapshot &) = delete;

    void record(const vxGraphics &object);
    // Reads the recorded state into the object. False (logged) when nothing was recorded or the
    // text cannot be parsed or read; the object is then left as far as its read got.
    bool restore(const vxGraphics &object) const;
    bool isEmpty() const { return text.isEmpty(); }
    qint64 residentSize() const { return text.residentSize(); }
    // Moves every object handle out, for the owner's release.
    void takeHandles(QVector<vxGraphics> &out);

private:
    UndoPayload text;
    QVector<vxGraphics> members;
    PictureSlots pictures;
};

// The object and every object below it (children and owned objects such as template curves),
// each once.
QVector<vxGraphics> subtreeObjects(const vxGraphics &root);
// The same for several roots, an object met under two of them listed once.
QVector<vxGraphics> subtreeObjects(const QVector<vxGraphics> &roots);
