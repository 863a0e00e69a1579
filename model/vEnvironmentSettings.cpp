/*
 * Keeps the program's settings in QSettings stores: the measurement unit, numbers filed under
 * numeric ids, action shortcuts and the main window's layout. Nothing is cached here, so each unit
 * conversion reads the unit from the store and follows a setMeasurement at once. Shortcuts go from
 * the actions to a store and back under the key that actionShortcutKey picks, so writing and
 * applying have to agree on that rule. The shortcut and window functions that take a QSettings
 * work on whatever store the caller opened.
 */
#include "model/vEnvironment.h"

#include "model/ActionShortcutKey.h"

#include <QAction>
#include <QByteArray>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>
#include <QVariant>

namespace {

const char *const organisation = "tessarin_config";
const double pointsPerMillimetre = 2.83;
const double pointsPerInch = 72.0;

enum MeasurementUnit { UnitPixels = 0, UnitMillimetres = 1, UnitInches = 2 };

// The key is the id in decimal, so 0x11000001 is stored under "285212673". Another format would
// orphan the values already saved.
QString storedValueKey(quint32 id)
{
    return QString::fromLatin1(QString("%1").arg(id).toLatin1());
}

} // namespace

int vEnvironment::measurement()
{
    QSettings store(organisation, QString());
    return store.value("measurement", int(UnitMillimetres)).toInt();
}

void vEnvironment::setMeasurement(int unit)
{
    {
        // The inner block destroys the store, which writes the value out, before the signal goes
        // out; a listener that reads the unit gets the new one.
        QSettings store(organisation, QString());
        store.setValue("measurement", unit);
    }
    emit instance()->measurementChanged(unit);
}

QString vEnvironment::measurementUnitName()
{
    return measurementUnitName(measurement());
}

QString vEnvironment::measurementUnitName(int unit)
{
    switch (unit) {
    case UnitPixels:
        return QStringLiteral("px");
    case UnitMillimetres:
        return QStringLiteral("mm");
    case UnitInches:
        return QStringLiteral("inch");
    default:
        return QStringLiteral("--");
    }
}

// With millimetres set, 10 becomes 28.3 points; with inches, 2 becomes 144. Pixels and unknown
// unit numbers pass through unchanged, and fromPoints divides by the same factors, so the two must
// change together.
double vEnvironment::toPoints(double value)
{
    switch (measurement()) {
    case UnitMillimetres:
        return value * pointsPerMillimetre;
    case UnitInches:
        return value * pointsPerInch;
    default:
        return value;
    }
}

double vEnvironment::fromPoints(double value)
{
    switch (measurement()) {
    case UnitMillimetres:
        return value / pointsPerMillimetre;
    case UnitInches:
        return value / pointsPerInch;
    default:
        return value;
    }
}

double vEnvironment::thicknessMin()
{
    // The stored number is taken as millimetres whatever unit is set, so 0.5 gives 1.415 points.
    QSettings store(organisation, QString());
    return store.value("thicknessMin", 0.0).toDouble() * pointsPerMillimetre;
}

double vEnvironment::storedDouble(quint32 id, double fallback)
{
    QSettings store(organisation, QString());
    const QVariant value = store.value(storedValueKey(id), QVariant());
    // The flag tells a stored 0, which is returned, from a missing or non-numeric entry, which
    // gives the fallback.
    bool ok = false;
    const double converted = value.toDouble(&ok);
    return ok ? converted : fallback;
}

// A panel stores its values each time it loads a template, mostly the ones already stored:
// a set value rewrites and syncs the whole file, so an equal value is left alone.
double vEnvironment::storeDouble(quint32 id, double value)
{
    QSettings store(organisation, QString());
    const QString key = storedValueKey(id);
    bool ok = false;
    const double stored = store.value(key, QVariant()).toDouble(&ok);
    if (!ok || stored != value)
        store.setValue(key, value);
    return value;
}

uint vEnvironment::storeInt(quint32 id, uint value)
{
    QSettings store(organisation, QString());
    const QString key = storedValueKey(id);
    bool ok = false;
    const uint stored = store.value(key, QVariant()).toUInt(&ok);
    if (!ok || stored != value)
        store.setValue(key, value);
    return value;
}

// Object name first, then the menu's object name, then the visible text. A name survives
// translation and rewording of the text, while a text key does not. Empty for a null action or one
// with none of the three.
QString actionShortcutKey(const QAction *action)
{
    if (!action)
        return QString();
    if (!action->objectName().isEmpty())
        return action->objectName();
    if (action->menu() && !action->menu()->objectName().isEmpty())
        return action->menu()->objectName();
    return action->text();
}

QString storedShortcutKey(const QAction *action, const QList<QAction *> &actions,
                          const QSettings &store)
{
    const QString key = actionShortcutKey(action);
    if (key.isEmpty())
        return QString();
    if (store.contains(key))
        return key;
    const QString text = action->text();
    if (text == key || action->menu() || !store.contains(text))
        return QString();
    // Two plain actions may share a text, and then the old entry cannot be assigned to either, so
    // it is left unused.
    for (const QAction *other : actions) {
        if (other && other != action && !other->menu() && other->text() == text)
            return QString();
    }
    return text;
}

void vEnvironment::writeDefaultActionShortcuts(const QList<QAction *> &actions, QSettings &store)
{
    for (QAction *action : actions) {
        if (!action)
            continue;
        const QString key = actionShortcutKey(action);
        // An entry under the text, from before the store was keyed by name, would otherwise
        // stand beside the named one.
        if (key != action->text())
            store.remove(action->text());
        // Portable text reads back the same under any platform or interface language. An action
        // without a shortcut stores an empty string, which applyActionShortcuts takes as "no
        // shortcut".
        store.setValue(key, action->shortcut().toString(QKeySequence::PortableText));
    }
}

void vEnvironment::applyActionShortcuts(const QList<QAction *> &actions, QSettings &store)
{
    for (QAction *action : actions) {
        if (!action)
            continue;
        const QString name = action->text();
        const QString key = storedShortcutKey(action, actions, store);
        // An empty key means nothing is stored, and the action keeps the shortcut it was built
        // with. A found key with an empty value clears that shortcut.
        if (!key.isEmpty()) {
            action->setShortcut(QKeySequence::fromString(store.value(key, QString()).toString(),
                                                         QKeySequence::PortableText));
        }
        const QKeySequence shortcut = action->shortcut();
        if (!shortcut.isEmpty()) {
            // One multi-argument call, so a "%" in the action text is never substituted.
            action->setToolTip(
                QString("%1 (%2)").arg(name, shortcut.toString(QKeySequence::PortableText)));
        }
    }
}

void vEnvironment::loadActionShortcuts(const QList<QAction *> &actions)
{
    QSettings store(organisation, "actions");
    applyActionShortcuts(actions, store);
}

void vEnvironment::saveWindowState(QMainWindow *window, QSettings &store)
{
    if (!window)
        return;
    // Hex turns the binary blobs into plain ASCII text; restoreWindowState decodes them the same
    // way.
    store.setValue("__geo_data", QString::fromLatin1(window->saveGeometry().toHex()));
    store.setValue("__state_data", QString::fromLatin1(window->saveState(0).toHex()));
}

void vEnvironment::restoreWindowState(QMainWindow *window, QSettings &store)
{
    if (!window)
        return;
    const QByteArray geometry =
        QByteArray::fromHex(store.value("__geo_data", QVariant()).toByteArray());
    const QByteArray state =
        QByteArray::fromHex(store.value("__state_data", QVariant()).toByteArray());
    if (!geometry.isEmpty())
        window->restoreGeometry(geometry);
    // The 0 is the layout version and must equal the one given to saveState, or Qt rejects the
    // state. Docks and toolbars are matched by object name, so they have to exist before this
    // call.
    if (!state.isEmpty())
        window->restoreState(state, 0);
}
