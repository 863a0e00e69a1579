#pragma once

#include "model/vxGraphics.h"

#include <QObject>
#include <QString>

// The process-wide registry of plug-in types. The object factory asks it for every type code it
// does not know itself.
class vPluginsManager : public QObject
{
    Q_OBJECT
public:
    static vPluginsManager *instance();

    // A new plug-in template for a registered plug-in type; null otherwise.
    vxGraphics createTemplate(quint32 typeId) const;
    // The registered plug-in's name for the type, else "undefined".
    QString templateName(quint32 typeId) const;

private:
    vPluginsManager() = default;
};
