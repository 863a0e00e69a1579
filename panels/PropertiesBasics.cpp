/*
 * Keeps the list of templates a property control edits, guards the writing of them, and serves the
 * pictures and style sheets the controls are built from. A control gets its templates through
 * addObject; for an edit it records the undo step from the same list, then writes inside a
 * PropertiesEditScope. Picture reads go through a cache for the process, so the resources have to
 * be registered before the first read.
 */
#include "panels/PropertiesBasics.h"

#include "model/DocumentGuard.h"
#include "model/vEnvironment.h"

#include <QHash>

void PropertiesBasics::load(const vxGraphics &) {}

void PropertiesBasics::apply() {}

void PropertiesBasics::addObject(const vxGraphics &object)
{
    // The list is still empty while load runs. With A, B and C added in turn, only A is loaded.
    if (objects.isEmpty())
        load(object);
    objects.append(object);
}

void PropertiesBasics::replaceObject(const vxGraphics &oldObject, const vxGraphics &newObject)
{
    // Only the first equal entry is replaced; an unknown handle changes nothing.
    const int index = objects.indexOf(oldObject);
    if (index >= 0)
        objects[index] = newObject;
}

void PropertiesBasics::storeUndoStep(const QString &title, int code) const
{
    emit vEnvironment::instance()->storeUndoData(title, code, objects);
}

PropertiesEditScope::PropertiesEditScope()
{
    // The destructor gives the hold back, so an early return from an edit releases it too.
    DocumentGuard::instance().hold(true);
}

PropertiesEditScope::~PropertiesEditScope()
{
    DocumentGuard::instance().release();
}

#include <mutex>

static void initWidgetControlResources()
{
    Q_INIT_RESOURCE(widgetcontrols);
}

void ensureWidgetControlResources()
{
    static std::once_flag once;
    std::call_once(once, initWidgetControlResources);
}

// Each picture is decoded once a process: every row of a page shows the same few.
template <typename Picture>
static Picture readOnce(const QString &path)
{
    // Each picture type has its own cache. A failed read is kept as well and is not tried again.
    static QHash<QString, Picture> read;
    auto it = read.constFind(path);
    if (it == read.constEnd())
        it = read.insert(path, Picture(path));
    return it.value();
}

QPixmap widgetControlPixmap(const QString &path)
{
    return readOnce<QPixmap>(path);
}

QIcon widgetControlIcon(const QString &path)
{
    return readOnce<QIcon>(path);
}

QString darkToLightScaleStyle()
{
    return QStringLiteral(
        "QWidget{background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 "
        "rgba(0, 0, 0, 100), stop:1 rgba(255, 255, 255, 100));}"
        "QWidget:hover{background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, "
        "stop:0 rgba(0, 0, 0, 255), stop:1 rgba(255, 255, 255, 255));}");
}

QString lightToDarkScaleStyle()
{
    return QStringLiteral(
        "QWidget{background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 "
        "rgba(255, 255, 255, 100), stop:1 rgba(0,0,0, 100));}"
        "QWidget:hover{background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, "
        "stop:0 rgba(255, 255, 255, 255), stop:1 rgba(0,0,0, 255));}");
}

QString handleStyleSheet(const QString &name)
{
    // Both places take the name: "handler_a" gives handler_a.png and handler_a_h.png.
    return QStringLiteral("QFrame\n{\n\tbackground-image: "
                          "url(\":/one/resources/styles/one/%1.png\");\n}\nQFrame:hover\n{\n\t"
                          "background-image: url(\":/one/resources/styles/one/%1_h.png\");\n}")
        .arg(name);
}
