#pragma once

#include "model/vxGraphics.h"

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QObject>
#include <QString>

class QWidget;

// The editing signals of one widget property control. A separate QObject because the controls'
// common base is not one: the controller listens here whatever the control's widget class is.
class PropertiesControlNotifier : public QObject
{
    Q_OBJECT

signals:
    // The user began to drag a handle: a running render should stop.
    void editingStarted(QWidget *control);
    // An edit was written into the templates: a render should start.
    void editingFinished(QWidget *control);
};

// The second base of every widget property control: the strokes templates it edits (all share
// one control code) and the two operations each control fills in. The control shows the values
// of the first template it receives.
//
// THREAD-SAFETY: GUI thread only. Controls write template fields that a render pass reads; they
// do it inside an EditScope, which cancels the pass and keeps workers out while they write.
class PropertiesBasics
{
public:
    PropertiesBasics() = default;
    virtual ~PropertiesBasics() = default;
    PropertiesBasics(const PropertiesBasics &) = delete;
    PropertiesBasics &operator=(const PropertiesBasics &) = delete;

    virtual void load(const vxGraphics &object);
    virtual void apply();

    // The first object added is loaded into the widgets before it joins the list.
    void addObject(const vxGraphics &object);
    // Puts the new handle where the old one was; the widgets are not reloaded.
    void replaceObject(const vxGraphics &oldObject, const vxGraphics &newObject);

    const QList<vxGraphics> &objectList() const { return objects; }

    PropertiesControlNotifier notifier;

protected:
    // Records the undoable step of an edit before any object is written: the canvas snapshots
    // the objects on the hub's storeUndoData.
    void storeUndoStep(const QString &title, int code) const;

    QList<vxGraphics> objects;
};

// Held while a control writes into its templates: a running render pass is asked to break off
// and the worker stays out of the tree until the scope ends. Holds nest.
class PropertiesEditScope
{
public:
    PropertiesEditScope();
    ~PropertiesEditScope();
    PropertiesEditScope(const PropertiesEditScope &) = delete;
    PropertiesEditScope &operator=(const PropertiesEditScope &) = delete;
};

// Registers the pictures of the widget controls (handles, combo icons, the eye); every control
// calls it before it builds its form. Safe to call any number of times.
void ensureWidgetControlResources();

// The pictures of the controls' forms, decoded once for the process: a page of a thousand rows
// would otherwise read, decode and cache-check the same files a thousand times. GUI thread only.
QPixmap widgetControlPixmap(const QString &path);
QIcon widgetControlIcon(const QString &path);

// The scale strip's gradients, shared by the bars: from dark to light (the hover variant at full
// strength) or from light to dark.
QString darkToLightScaleStyle();
QString lightToDarkScaleStyle();
// The image style sheet of a handle frame: its picture and the hover picture ("_h").
QString handleStyleSheet(const QString &name);
