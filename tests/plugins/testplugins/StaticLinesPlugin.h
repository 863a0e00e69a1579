#pragma once

#include "model/PluginInterfaces.h"

// A template plug-in linked into the test program; its name ends in three dots.
class StaticLinesPlugin : public QObject, public ICustomTemplatePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TESSARIN_TEMPLATE_PLUGIN_IID FILE "static_lines.json")
    Q_INTERFACES(ICustomTemplatePlugin)

public:
    QString name() const override { return QStringLiteral("Static Lines..."); }
    quint32 typeId() const override { return 0x01001170u; }
    QPixmap pixmap() const override { return QPixmap(); }
    QWidget *widget(ICustomTemplateObject *) override { return nullptr; }
    Qt::DockWidgetArea dockArea() const override { return Qt::RightDockWidgetArea; }
    ICustomTemplateObject *createTemplateObject() override { return nullptr; }
};
