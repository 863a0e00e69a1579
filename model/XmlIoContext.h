#pragma once

#include "model/ReadObjectsRecord.h"
#include "model/vxGraphics.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QVector>

#include <functional>

// Travels through one whole XML read or write: shared objects are written once and referenced
// by "href_id" afterwards, and the options say what to write.
class XmlIoContext
{
public:
    XmlIoContext() = default;
    // The read ends with the context: what it made and the result does not keep is released.
    ~XmlIoContext();

    // Saves the first four option bytes; a writer that changes them for a sub-tree pushes
    // before and pops after.
    void pushOptions();
    void popOptions();

    QMap<quint32, vxGraphics> objects;
    quint8 compressCurves = 0;
    quint8 writeRendered = 0;
    quint8 writePictures = 1;
    quint8 writePreviewIcons = 0;
    quint8 rereadReferenced = 0;
    quint8 reserved = 0;
    quint8 writeTemplateCurves = 1;
    quint8 skipPluginData = 0;
    // 0: raster mask maps are written as a one-pixel stand-in. Undo snapshots keep the map image
    // itself by handle, and encoding a page-sized map on every step costs more than the step.
    quint8 writeMaskMaps = 1;
    // A curve whose write leaves its node list out: an undo record of one curve keeps the list
    // itself, shared, where packing ten thousand nodes at every step cost more than the edit.
    const GraphicsData *curveWithoutNodes = nullptr;
    QVector<qint32> optionStack;
    // Nesting of the object elements being read; a hostile file must not exhaust the stack.
    int readDepth = 0;
    // Every object this context made while reading.
    ReadObjectsRecord madeObjects;
    // Objects a walk over each group read so far visits (the group, its children, theirs...,
    // counting shared ones once per path): a file that nests shared groups in a doubling chain
    // would otherwise make every walk over the tree take 2^depth steps.
    QHash<const GraphicsData *, qint64> walkSizes;

    // Follows a long write (a project save) as it goes: told of the units of each piece of work
    // done, one for an object written, pictureUnits() for a picture encoded. Empty while nobody
    // follows.
    std::function<void(qint64 units)> workDone;
    void reportWork(qint64 units) const
    {
        if (workDone)
            workDone(units);
    }
    // A picture's weight in the work of a write: encoding it costs far more than writing an
    // object, in proportion to its pixels.
    static qint64 pictureUnits(const QImage &image)
    {
        return 1 + qint64(image.width()) * image.height() / 16384;
    }
};
