#pragma once

// The two plug-in interfaces, the per-template object a template plug-in makes, and the notifier
// through which plug-ins report changes. Plug-ins compile against this header alone (plus
// meshes/FreeMeshData.h for the FormApplyData record of a form generator); PluginNotifier's code lives in the program,
// which exports its symbols so that the program and every plug-in share one meta-object.

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QtPlugin>

class QPainterPath;
class QWidget;
struct FormApplyData;

#define TESSARIN_TEMPLATE_PLUGIN_IID "com.solvenar.zorevadidi.ICustomTemplatePlugin"
#define TESSARIN_FORM_GENERATOR_IID "com.solvenar.zorevadidi.IFormGeneratorPlugin"

// What a plug-in's metadata file must hold besides the interface id; the registry reads it
// before any code of the plug-in runs:
//   { "api": PluginApi::Version, "typeId": <the type id, a number or a "0x..." string> }
namespace PluginApi {
constexpr int Version = 1;
} // namespace PluginApi

// Signals, in this order, that plug-ins emit. "editingFinisfed" is the name plug-ins know.
class PluginNotifier : public QObject
{
    Q_OBJECT
public:
    explicit PluginNotifier(QObject *parent = nullptr);
    ~PluginNotifier() override;

signals:
    void templateChanged();
    void parameterChanged();
    void editingFinisfed();
    // ptr points to the vxGraphics handle of the object the plug-in is about to change.
    void transactionBegin(void *ptr, QString text);
    void transactionEnd();
};

// The object behind one plug-in template. Called from the GUI thread (load, notifier, pending
// change) and from the render thread (generate, save): it must tolerate both.
class ICustomTemplateObject
{
public:
    virtual QString save() = 0;
    virtual void load(const QString &text) = 0;
    // Paths in the rectangle's coordinates; the caller owns and deletes them.
    virtual QList<QPainterPath *> generate(const QRectF &rect) = 0;
    virtual QObject *notifier() = 0;
    virtual bool hasPendingChange() = 0;
    virtual void acceptPendingChange() = 0;
    // The template is done with the object: called exactly once, after which the template never
    // touches it again. The plug-in frees it (on its own thread if it must).
    virtual void release() = 0;

protected:
    ~ICustomTemplateObject() = default;
};

class ICustomTemplatePlugin
{
public:
    virtual ~ICustomTemplatePlugin() = default;
    virtual QString name() const = 0;
    // A template code with bit 0x10 set: (id & 0x01001110) == 0x01001110.
    virtual quint32 typeId() const = 0;
    virtual QPixmap pixmap() const = 0;
    // The editor of a template object; for a null object the plug-in's general widget.
    virtual QWidget *widget(ICustomTemplateObject *object) = 0;
    virtual Qt::DockWidgetArea dockArea() const = 0;
    virtual ICustomTemplateObject *createTemplateObject() = 0;
};

class IFormGeneratorPlugin
{
public:
    virtual ~IFormGeneratorPlugin() = default;
    virtual QString name() const = 0;
    // Registry key and the property id under which a free mesh keeps the parameter string.
    virtual quint32 typeId() const = 0;
    // Fills the form and grid and writes the current parameters into `parameters`.
    virtual void generate(FormApplyData &formData, QString &parameters) = 0;
    // "unselected" tells the generator that no free mesh is selected.
    virtual void setParameters(const QString &text) = 0;
    virtual QWidget *widget() = 0;
    virtual Qt::DockWidgetArea dockArea() const = 0;
};

Q_DECLARE_INTERFACE(ICustomTemplatePlugin, TESSARIN_TEMPLATE_PLUGIN_IID)
Q_DECLARE_INTERFACE(IFormGeneratorPlugin, TESSARIN_FORM_GENERATOR_IID)
