/*
 * Answers the editors' reads from a table keyed by control code and then property id, and logs
 * their calls in order. Writes are logged first, then stored, and some of them emit signals that
 * make editors read again. The view mode and the list of live providers are shared by the whole
 * process, which is how one provider's change is announced through all the others. Constructor and
 * destructor keep that list current.
 */
#include "FakeDataProvider.h"

#include <QColor>
#include <QGuiApplication>
#include <QMetaEnum>

#include <algorithm>
#include <vector>

namespace {

// Outlives the single provider: a mode set in one test stays until setViewMode is called again.
int viewMode = 0;

std::vector<FakeDataProvider *> &providers()
{
    static std::vector<FakeDataProvider *> all;
    return all;
}

qint64 codeOf(const QVariant &code)
{
    // A code that cannot be converted becomes 0, so all such codes share one row of the table.
    return code.toLongLong();
}

} // namespace

FakeDataProvider::FakeDataProvider(QObject *parent) : QObject(parent)
{
    providers().push_back(this);
}

FakeDataProvider::~FakeDataProvider()
{
    auto &all = providers();
    // Without this, later broadcasts would emit through a destroyed provider.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void FakeDataProvider::record(const char *name, const QVariant &code, uint id, const QString &value)
{
    // An id outside the enum has no key and is logged in hexadecimal: 26 appears as "1a".
    const char *key = QMetaEnum::fromType<PropertiesEnum>().valueToKey(int(id));
    QString entry = QStringLiteral("%1 %2 %3")
                        .arg(QLatin1String(name))
                        .arg(codeOf(code))
                        .arg(key ? QString::fromLatin1(key) : QString::number(id, 16));
    // Null and empty differ here: the getters pass a null string and get three parts, while an
    // empty, non-null value still adds its separating space.
    if (!value.isNull())
        entry += QLatin1Char(' ') + value;
    log.append(entry);
}

void FakeDataProvider::record(const char *name)
{
    log.append(QString::fromLatin1(name));
}

int FakeDataProvider::getControlViewMode()
{
    record("getControlViewMode");
    return viewMode;
}

bool FakeDataProvider::getBoolValue(QVariant code, uint id)
{
    record("getBoolValue", code, id, QString());
    // value() inserts nothing, so reading an entry never stored gives false here, and 0 or an
    // invalid variant in the other getters.
    return table.value(codeOf(code)).value(id).toBool();
}

int FakeDataProvider::getIntValue(QVariant code, uint id)
{
    record("getIntValue", code, id, QString());
    return table.value(codeOf(code)).value(id).toInt();
}

double FakeDataProvider::getDoubleValue(QVariant code, uint id)
{
    record("getDoubleValue", code, id, QString());
    return table.value(codeOf(code)).value(id).toDouble();
}

QVariant FakeDataProvider::getVariantValue(QVariant code, uint id)
{
    record("getVariantValue", code, id, QString());
    return table.value(codeOf(code)).value(id);
}

void FakeDataProvider::setBoolValue(QVariant code, uint id, bool value)
{
    record("setBoolValue", code, id, value ? QStringLiteral("true") : QStringLiteral("false"));
    if (id == SelectedPreview) {
        // As the real one: a changed mark first clears every editor's, unless Shift alone is held.
        if (table.value(codeOf(code)).value(id).toBool() == value)
            return;
        if (QGuiApplication::keyboardModifiers() != Qt::ShiftModifier) {
            // The loop runs over a copy, because a slot that creates or destroys a provider
            // changes the shared list. This provider is in it too, so its own editor is also told
            // to clear.
            const auto all = providers();
            for (FakeDataProvider *provider : all)
                emit provider->unselectAllPreview();
        }
    }
    // Looked up only now: the editors answering the signals above write into the table too.
    table[codeOf(code)][id] = value;
}

void FakeDataProvider::setIntValue(QVariant code, uint id, int value)
{
    record("setIntValue", code, id, QString::number(value));
    // Stored before the signal, so an editor that reads again in its handler gets the new value.
    table[codeOf(code)][id] = value;
    if (refreshOnWrite)
        emit valuesChanged();
}

void FakeDataProvider::setDoubleValue(QVariant code, uint id, double value)
{
    record("setDoubleValue", code, id, QString::number(value));
    table[codeOf(code)][id] = value;
    if (refreshOnWrite)
        emit valuesChanged();
}

void FakeDataProvider::setVariantValue(QVariant code, uint id, QVariant value)
{
    record("setVariantValue", code, id, value.toString());
    // Sends no refresh, even with refreshOnWrite on.
    table[codeOf(code)][id] = value;
}

void FakeDataProvider::notifyValuesChanged()
{
    record("notifyValuesChanged");
    emit valuesChanged();
}

void FakeDataProvider::editStarted()
{
    record("editStarted");
}

void FakeDataProvider::editFinished()
{
    record("editFinished");
}

void FakeDataProvider::beginStep(uint id)
{
    const char *key = QMetaEnum::fromType<PropertiesEnum>().valueToKey(int(id));
    log.append(QStringLiteral("beginStep ") +
               (key ? QString::fromLatin1(key) : QString::number(id, 16)));
}

void FakeDataProvider::endStep()
{
    record("endStep");
}

void FakeDataProvider::changeColors(QVariant code, int panel, int x, int y)
{
    log.append(QStringLiteral("changeColors %1 %2 %3 %4").arg(codeOf(code)).arg(panel).arg(x).arg(y));
    const QColor chosen(colorAnswer);
    // A cancelled dialog leaves the table as it was, though the call is already in the log.
    if (colorAnswer.isEmpty() || !chosen.isValid())
        return;
    // rgb() sets the alpha byte to ff, so black arrives as ff000000 and would not compare equal to
    // 0 without the mask. "#ffffff" gives mode 1 and "#ff0000" mode 2.
    const QRgb rgb = chosen.rgb() & 0x00ffffffu;
    table[codeOf(code)][Color] = chosen.name();
    table[codeOf(code)][ColorMode] = rgb == 0 ? 0 : rgb == 0x00ffffffu ? 1 : 2;
}

void FakeDataProvider::editEnterPressed()
{
    record("editEnterPressed");
}

void FakeDataProvider::put(QVariant code, uint id, QVariant value)
{
    // Emits nothing, so editors see the value only at their next read.
    table[codeOf(code)][id] = value;
}

QVariant FakeDataProvider::stored(QVariant code, uint id) const
{
    return table.value(codeOf(code)).value(id);
}

void FakeDataProvider::setViewMode(int mode)
{
    // Set before the signals, so handlers asking for the mode get the new one.
    viewMode = mode;
    const auto all = providers();
    for (FakeDataProvider *provider : all)
        emit provider->viewModeChanged();
}

QStringList FakeDataProvider::actions() const
{
    QStringList out;
    // Reads are told apart only by the "get" prefix of the entry; the remaining calls keep their
    // order.
    for (const QString &entry : log)
        if (!entry.startsWith(QLatin1String("get")))
            out.append(entry);
    return out;
}

void FakeDataServer::setGate(bool on)
{
    // Stored first, so a handler that asks for the gate sees the new state. The signal is sent
    // even if the state did not change.
    gateOn = on;
    emit parameterChanged(4);
}
