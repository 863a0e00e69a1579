/*
 * Logs a chosen set of vEnvironment signals as short labels, so that a test can compare a whole
 * sequence at once. The constructor makes all connections to the shared hub, so a recorder has to
 * exist before the call it watches, and it also logs what anything else emits there meanwhile.
 */
#pragma once

#include "model/vEnvironment.h"

#include <QObject>
#include <QStringList>

namespace bridgetest {

// Writes the names of the hub signals a bridge call emits, in the order they came.
class HubRecorder : public QObject
{
public:
    HubRecorder()
    {
        vEnvironment *hub = vEnvironment::instance();
        record(hub, &vEnvironment::changePropertyDoubleRequest, "double");
        record(hub, &vEnvironment::changePropertyIntRequest, "int");
        record(hub, &vEnvironment::updateUIRequest, "updateUI");
        record(hub, &vEnvironment::maskChanged, "maskChanged");
        record(hub, &vEnvironment::updateWorkspace, "updateWorkspace");
        record(hub, &vEnvironment::unselectAllPreview, "unselectAllPreview");
        record(hub, &vEnvironment::breakRender, "breakRender");
        record(hub, &vEnvironment::editPropertiesFinished, "editFinished");
        record(hub, &vEnvironment::startRender, "startRender");
        record(hub, &vEnvironment::hotStartRender, "hotStartRender");
        record(hub, &vEnvironment::storeUndoData, "storeUndoData");
        record(hub, &vEnvironment::changedTemplate, "changedTemplate");
        record(hub, &vEnvironment::itemsAdded, "itemsAdded");
        record(hub, &vEnvironment::requestReorder, "requestReorder");
        record(hub, &vEnvironment::changeColorsRequest, "changeColors");
        // The two property requests get a second connection that keeps their objects; each request
        // overwrites those of the one before.
        connect(hub, &vEnvironment::changePropertyDoubleRequest, this,
                [this](qlonglong, uint, double, QList<TGraphicsBase> objects) {
                    lastObjects = objects;
                });
        connect(
            hub, &vEnvironment::changePropertyIntRequest, this,
            [this](qlonglong, uint, int, QList<TGraphicsBase> objects) { lastObjects = objects; });
    }

    QStringList names;
    QList<TGraphicsBase> lastObjects;

private:
    template <class Signal> void record(vEnvironment *hub, Signal signal, const char *name)
    {
        // Having this as context ends the connection with the recorder. The label is captured as a
        // bare pointer, so it must outlive the recorder, as string literals do.
        connect(hub, signal, this, [this, name] { names << QString::fromLatin1(name); });
    }
};

} // namespace bridgetest
