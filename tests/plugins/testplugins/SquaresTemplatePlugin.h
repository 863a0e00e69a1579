#pragma once

#include "model/PluginInterfaces.h"

#include <QPointer>
#include <QSpinBox>

#include <atomic>
#include <mutex>

// A template plug-in for the tests. Its objects draw, by their parameter string:
//   "mode=squares;n=5"      n nested closed squares centred in the rect
//   "mode=lines;spacing=s"  horizontal lines s points apart across the rect
//   "mode=hostile"          a null path, a path with a NaN point and one good square
//   "mode=throw"            an exception out of generate
class SquaresObject final : public ICustomTemplateObject
{
public:
    SquaresObject();

    QString save() override;
    void load(const QString &text) override;
    QList<QPainterPath *> generate(const QRectF &rect) override;
    QObject *notifier() override { return &note; }
    bool hasPendingChange() override { return pending.load(); }
    void acceptPendingChange() override { pending.store(false); }
    void release() override;

    // Inline: the tests call them on objects the plug-in made.
    // From the editor: announced through templateChanged.
    void setCountFromEditor(int count)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            n = count;
        }
        emit note.templateChanged();
    }
    // From elsewhere: left for the template's next update.
    void setCountQuietly(int count)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            n = count;
        }
        pending.store(true);
    }
    int count() const
    {
        std::lock_guard<std::mutex> hold(lock);
        return n;
    }

    static std::atomic<int> live;
    static std::atomic<int> releases;

private:
    ~SquaresObject();

    mutable std::mutex lock;
    QString mode = QStringLiteral("squares");
    int n = 5;
    double spacing = 10.0;
    std::atomic<bool> pending{false};
    PluginNotifier note;
};

class SquaresTemplatePlugin : public QObject, public ICustomTemplatePlugin
{
    Q_OBJECT
#if defined(SQUARES_BLANK)
    Q_PLUGIN_METADATA(IID TESSARIN_TEMPLATE_PLUGIN_IID FILE "squares_blank.json")
#elif defined(SQUARES_SPACED_NAME)
    Q_PLUGIN_METADATA(IID TESSARIN_TEMPLATE_PLUGIN_IID FILE "squares_spaced.json")
#else
    Q_PLUGIN_METADATA(IID TESSARIN_TEMPLATE_PLUGIN_IID FILE "squares.json")
#endif
    Q_INTERFACES(ICustomTemplatePlugin)
    Q_PROPERTY(int liveObjects READ liveObjects)
    Q_PROPERTY(int releasedObjects READ releasedObjects)

public:
    QString name() const override;
    quint32 typeId() const override;
    QPixmap pixmap() const override;
    QWidget *widget(ICustomTemplateObject *object) override;
    Qt::DockWidgetArea dockArea() const override { return Qt::RightDockWidgetArea; }
    ICustomTemplateObject *createTemplateObject() override { return new SquaresObject; }

    int liveObjects() const { return SquaresObject::live.load(); }
    int releasedObjects() const { return SquaresObject::releases.load(); }

private:
    QPointer<QWidget> general;
};

// The editor of one object: a spin box of the square count.
class SquaresEditor : public QSpinBox
{
    Q_OBJECT
public:
    explicit SquaresEditor(SquaresObject *object);
};
