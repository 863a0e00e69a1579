#pragma once

#include "strokes/PropertyIds.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

// Stands in for the data provider of a property group in the editors' tests. It publishes the
// same enums from the same table, answers from a table of values the test fills, keeps what the
// editors write and logs every call with the control code it came with, so a test sees the exact
// order of the calls and that a 64-bit code reached the provider unchanged.
class FakeDataProvider : public QObject
{
    Q_OBJECT

public:
    enum Controls { TESSARIN_CONTROL_CODES(TESSARIN_ENUM_ENTRY) };
    Q_ENUM(Controls)
    enum PropertiesEnum { TESSARIN_PROPERTY_IDS(TESSARIN_ENUM_ENTRY) };
    Q_ENUM(PropertiesEnum)

    explicit FakeDataProvider(QObject *parent = nullptr);
    ~FakeDataProvider() override;

    // What the editors call.
    Q_INVOKABLE int getControlViewMode();
    Q_INVOKABLE bool getBoolValue(QVariant code, uint id);
    Q_INVOKABLE int getIntValue(QVariant code, uint id);
    Q_INVOKABLE double getDoubleValue(QVariant code, uint id);
    Q_INVOKABLE QVariant getVariantValue(QVariant code, uint id);
    Q_INVOKABLE void setBoolValue(QVariant code, uint id, bool value);
    Q_INVOKABLE void setIntValue(QVariant code, uint id, int value);
    Q_INVOKABLE void setDoubleValue(QVariant code, uint id, double value);
    Q_INVOKABLE void setVariantValue(QVariant code, uint id, QVariant value);
    Q_INVOKABLE void notifyValuesChanged();
    Q_INVOKABLE void editStarted();
    Q_INVOKABLE void editFinished();
    Q_INVOKABLE void editEnterPressed();
    Q_INVOKABLE void beginStep(uint id);
    Q_INVOKABLE void endStep();
    // Stands for the colour dialog of the main window: the answer set with answerColors.
    Q_INVOKABLE void changeColors(QVariant code, int panel, int x, int y);

    // What the tests call; none of it is logged.
    Q_INVOKABLE void put(QVariant code, uint id, QVariant value);
    Q_INVOKABLE QVariant stored(QVariant code, uint id) const;
    // The process-wide view mode; every provider announces the change.
    Q_INVOKABLE void setViewMode(int mode);
    // Every call, as "name code key value" (the code in decimal, the id by its key).
    Q_INVOKABLE QStringList calls() const { return log; }
    // The calls that are no reads.
    Q_INVOKABLE QStringList actions() const;
    Q_INVOKABLE void clearLog() { log.clear(); }
    // The real provider's numeric writes go through the document, whose change reaches every
    // editor as a refresh before the write returns; on, the fake does the same.
    Q_INVOKABLE void setRefreshOnWrite(bool on) { refreshOnWrite = on; }
    // The colour the next colour dialogs accept, as "#rrggbb"; an empty one cancels them. The
    // colour is written as the template takes it: black gives mode 0, white 1, any other 2.
    Q_INVOKABLE void answerColors(const QString &colour) { colorAnswer = colour; }

signals:
    void valuesChanged();
    void unselectAllPreview();
    void viewModeChanged();

private:
    void record(const char *name, const QVariant &code, uint id, const QString &value);
    void record(const char *name);

    QHash<qint64, QHash<uint, QVariant>> table;
    QStringList log;
    bool refreshOnWrite = false;
    QString colorAnswer;
};

// Stands in for the data server of the docks: the parameter-selection gate, its change signal,
// and the actions the fields report.
class FakeDataServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool gate READ isShowParametersSelection WRITE setGate)

public:
    using QObject::QObject;

    Q_INVOKABLE bool isShowParametersSelection() const { return gateOn; }
    // Stores the option as the canvas does and announces it with its parameter number.
    Q_INVOKABLE void setGate(bool on);
    Q_INVOKABLE void doAction(int action) { actionLog.append(action); }
    Q_INVOKABLE void doAction(int action, bool) { actionLog.append(action); }
    Q_INVOKABLE QList<int> actions() const { return actionLog; }

signals:
    void parameterChanged(int paramId);

private:
    bool gateOn = false;
    QList<int> actionLog;
};
