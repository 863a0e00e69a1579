#pragma once

#include "model/PluginInterfaces.h"

// Template plug-ins the registry must refuse: one whose metadata names another program version,
// one whose code answers another type id than its metadata.
class MisfitTemplatePlugin : public QObject, public ICustomTemplatePlugin
{
    Q_OBJECT
    Q_INTERFACES(ICustomTemplatePlugin)
public:
    QString name() const override { return QStringLiteral("Misfit"); }
    quint32 typeId() const override { return 0x010011d0u; }
    QPixmap pixmap() const override { return QPixmap(); }
    QWidget *widget(ICustomTemplateObject *) override { return nullptr; }
    Qt::DockWidgetArea dockArea() const override { return Qt::RightDockWidgetArea; }
    ICustomTemplateObject *createTemplateObject() override { return nullptr; }
};

#ifdef MISFIT_OLD_API
class OldApiPlugin : public MisfitTemplatePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TESSARIN_TEMPLATE_PLUGIN_IID FILE "old_api.json")
};
#else
class WrongIdPlugin : public MisfitTemplatePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TESSARIN_TEMPLATE_PLUGIN_IID FILE "wrong_id.json")
};
#endif
