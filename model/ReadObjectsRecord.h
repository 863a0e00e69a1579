#pragma once

#include "model/vxGraphics.h"

#include <QHash>
#include <QVector>

// The objects one read of a file made. Children hold their parents, so whatever a damaged file
// made the reader drop or replace (a group read again under a repeated id, a child refused for
// looping back, an object whose own read failed) would keep itself alive; at the end of the
// read the reader hands its record to release, which takes those objects apart.
//
// Owned by the thread that reads; the recorded objects are not shared with anyone else yet.
class ReadObjectsRecord
{
public:
    enum class Outcome { Succeeded, Failed };

    ReadObjectsRecord() = default;
    ReadObjectsRecord(const ReadObjectsRecord &) = delete;
    ReadObjectsRecord &operator=(const ReadObjectsRecord &) = delete;
    // Whatever is still recorded is released as after a successful read.
    ~ReadObjectsRecord();

    // An object made and read whole, which the reader handed to whoever asked for it.
    void add(const vxGraphics &object) { made.append({object, true}); }
    // An object made whose own read failed: nobody was given it, so it is never part of a result.
    void addFailed(const vxGraphics &object) { made.append({object, false}); }
    bool isEmpty() const { return made.isEmpty(); }

    // Ends the read. After a successful one the result is every object handed out that something
    // outside the read still holds (the caller, the object read into, a slot of an object that
    // is kept) with everything it owns: children and what forEachOwned lists. After a failed one
    // nothing recorded is kept. The other recorded objects are taken apart with dispose once the
    // links between them and what is kept are cut: a kept child leaves a dropped group, and a kept
    // object whose parent link points at a dropped group moves to a kept group that lists it (or
    // is left without a parent). readerHandles counts, per object, the handles the reader's own
    // tables keep beside this record. The record is empty afterwards.
    void release(Outcome outcome, const QHash<const GraphicsData *, int> &readerHandles = {});

private:
    struct Made
    {
        vxGraphics object;
        bool handedOut;
    };
    QVector<Made> made;
};
