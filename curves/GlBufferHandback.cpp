/*
 * Keeps one process-wide list of buffer names waiting for deletion, each paired with the serial of
 * its share group. currentGlShareGroup gives out the serial, handBackGlBuffer queues a name under
 * it, and takeHandedBackGlBuffers removes that group's names for the caller. A single mutex guards
 * the list, the live serials and the counter.
 */
#include "curves/GlBufferHandback.h"

#include <QMutex>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QSet>

#include <algorithm>

namespace {

struct Waiting
{
    QMutex mutex;
    QSet<quint64> liveGroups;
    std::vector<std::pair<quint64, quint32>> names;
    // Starts at 1 because 0 stands for no current context.
    quint64 nextSerial = 1;
};

Waiting &waiting()
{
    static Waiting instance;
    return instance;
}

const char *const groupSerialProperty = "__gl_buffer_group";

} // namespace

quint64 currentGlShareGroup()
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context)
        return 0;
    QOpenGLContextGroup *group = context->shareGroup();
    Waiting &w = waiting();
    QMutexLocker lock(&w.mutex);
    const QVariant known = group->property(groupSerialProperty);
    if (known.isValid())
        return known.toULongLong();
    const quint64 serial = w.nextSerial++;
    w.liveGroups.insert(serial);
    group->setProperty(groupSerialProperty, serial);
    // The handler captures the serial and not the group, which is already being destroyed when it
    // runs.
    QObject::connect(group, &QObject::destroyed, [serial]() {
        Waiting &w = waiting();
        QMutexLocker lock(&w.mutex);
        w.liveGroups.remove(serial);
        w.names.erase(std::remove_if(w.names.begin(), w.names.end(),
                                     [serial](const auto &n) { return n.first == serial; }),
                      w.names.end());
    });
    return serial;
}

void handBackGlBuffer(quint64 group, quint32 name)
{
    Waiting &w = waiting();
    QMutexLocker lock(&w.mutex);
    // A name that arrives after its group was destroyed is dropped here, since the cleanup for
    // that serial has already run.
    if (name != 0 && w.liveGroups.contains(group))
        w.names.emplace_back(group, name);
}

void takeHandedBackGlBuffers(quint64 group, std::vector<quint32> &out)
{
    out.clear();
    Waiting &w = waiting();
    QMutexLocker lock(&w.mutex);
    // Compacts in place: for group 1, the list (1,5), (2,7), (1,9) puts 5 and 9 in out and keeps
    // (2,7).
    auto kept = w.names.begin();
    for (auto it = w.names.begin(); it != w.names.end(); ++it) {
        if (it->first == group)
            out.push_back(it->second);
        else
            *kept++ = *it;
    }
    w.names.erase(kept, w.names.end());
}
