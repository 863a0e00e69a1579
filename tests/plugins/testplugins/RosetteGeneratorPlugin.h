#pragma once

#include "model/PluginInterfaces.h"

#include <QPointer>

// A form generator for the tests: a square grid of two by two cells, `size` points from its
// centre (0, 0) to each side; its notifier is a child of the plug-in object.
class RosetteGeneratorPlugin : public QObject, public IFormGeneratorPlugin
{
    Q_OBJECT
#ifdef ROSETTE_PROPERTY_ID
    Q_PLUGIN_METADATA(IID TESSARIN_FORM_GENERATOR_IID FILE "rosette_property_id.json")
#else
    Q_PLUGIN_METADATA(IID TESSARIN_FORM_GENERATOR_IID FILE "rosette.json")
#endif
    Q_INTERFACES(IFormGeneratorPlugin)
    Q_PROPERTY(QString lastParameters READ lastParameters)
    Q_PROPERTY(double size READ size WRITE setSize)

public:
    RosetteGeneratorPlugin();

    QString name() const override { return QStringLiteral("Rosette"); }
    quint32 typeId() const override { return 10531009u; }
    void generate(FormApplyData &formData, QString &parameters) override;
    void setParameters(const QString &text) override;
    QWidget *widget() override;
    Qt::DockWidgetArea dockArea() const override { return Qt::LeftDockWidgetArea; }

    QString lastParameters() const { return last; }
    double size() const { return half; }
    void setSize(double value) { half = value; }

private:
    QString last;
    double half = 40.0;
    QPointer<QWidget> editor;
};
