#pragma once

#include "model/vxGraphics.h"
#include "strokes/PropertyIds.h"

class vGLWidget;

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

// The data of one property group for the QML properties panel: the control codes of the
// selection's templates in that group, the templates behind each code, their values, and the
// writes back (numeric edits of document templates leave as hub requests that become undo
// entries; everything else is written directly). GUI thread only.
//
// QML reads the enums as DataProvider.<key>; the property ids are the one table of
// strokes/PropertyIds.h.
class vDataProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int controlId READ getControlId CONSTANT)
    Q_PROPERTY(int pagesCount READ getPagesCount CONSTANT)
    Q_PROPERTY(int pageSize READ getPageSize WRITE setPageSize NOTIFY pageSizeChanged)
    Q_PROPERTY(QString pageState READ getPageState CONSTANT)
    Q_PROPERTY(int controlsCount READ getControlsCount CONSTANT)

public:
    enum Types { Section = 0x1000182, Freemesh = 0x1004101, Template = 0x1001100 };
    Q_ENUM(Types)
    enum Controls { TESSARIN_CONTROL_CODES(TESSARIN_ENUM_ENTRY) };
    Q_ENUM(Controls)
    enum Templates {
        Linear = 0x1001101,
        Sigmoid = 0x1001102,
        Circles = 0x1001103,
        Radial = 0x1001104,
        Spiral = 0x1001105,
        Halftone = 0x1001106,
        Wareframes = 0x1001107,
        Peano = 0x1001108,
        Trace = 0x1001109,
        Painting = 0x100110a,
    };
    Q_ENUM(Templates)
    enum PropertiesEnum { TESSARIN_PROPERTY_IDS(TESSARIN_ENUM_ENTRY) };
    Q_ENUM(PropertiesEnum)

    using ObjectsByCode = QMultiMap<qint64, TGraphicsBase>;

    explicit vDataProvider(int groupCode = 0, QObject *parent = nullptr);
    ~vDataProvider() override;

    // Installs the templates of a refill, keyed by control code.
    void setControls(const ObjectsByCode &objects);
    // Puts newTemplate in the place of oldTemplate under every code that holds it.
    bool swapTemplate(const vxGraphics &oldTemplate, const vxGraphics &newTemplate);
    // The templates of a code, the most recently filed first.
    QList<TGraphicsBase> objectsOf(qint64 code) const { return objectsByCode.values(code); }
    const QList<qint64> &codes() const { return controlCodes; }

    int getControlId() const { return controlId; }
    int getPagesCount() const;
    int getPageSize() const { return pageSize; }
    void setPageSize(int size);
    QString getPageState() const;
    int getControlsCount() const { return controlCodes.size(); }

    // Kept by the main window's "Advanced Controls" action: 0 until first triggered, then 2
    // while checked and 1 while not.
    static void setControlViewMode(int mode);

    Q_INVOKABLE QVariant controlCodeAt(int index);
    Q_INVOKABLE void setDoubleValue(QVariant control_code, uint prop_id, double v);
    Q_INVOKABLE double getDoubleValue(QVariant control_code, uint prop_id);
    Q_INVOKABLE void editStarted();
    Q_INVOKABLE void editFinished();
    Q_INVOKABLE void editEnterPressed();
    // The writes between these two are one step of the history; an end without a begin, or a
    // begin with no project open, does nothing.
    Q_INVOKABLE void beginStep(uint first_prop_id);
    Q_INVOKABLE void endStep();
    Q_INVOKABLE void setVariantValue(QVariant control_code, uint prop_id, QVariant value);
    Q_INVOKABLE QVariant getVariantValue(QVariant control_code, uint prop_id);
    Q_INVOKABLE void setBoolValue(QVariant control_code, uint prop_id, bool value);
    Q_INVOKABLE bool getBoolValue(QVariant control_code, uint prop_id);
    Q_INVOKABLE void setIntValue(QVariant control_code, uint prop_id, int value);
    Q_INVOKABLE int getIntValue(QVariant control_code, uint prop_id);
    Q_INVOKABLE int getControlViewMode();
    Q_INVOKABLE int getPropertiesCount(QVariant control_code);
    Q_INVOKABLE uint getPropertyId(QVariant control_code, int index);
    Q_INVOKABLE void notifyValuesChanged();
    Q_INVOKABLE void notifyPropertiesControlSelected(QVariant control_code);
    Q_INVOKABLE QString getTitle();
    Q_INVOKABLE void changeColors(QVariant control_code, int panel, int x, int y);
    Q_INVOKABLE void requestUnselectAllPreview();
    Q_INVOKABLE int getObjectId(QVariant control_code);

    // The strokes groups of the templates, each once, in the order the templates name them.
    static QList<TGraphicsBase> distinctParents(const QList<TGraphicsBase> &templates);

signals:
    void pageSizeChanged();
    void viewModeChanged();
    void dataChanged();
    void valuesChanged();
    void unselectAllPreview();
    void propertiesControlSelected(QVariant control_code);
    void templatesChanged();

private:
    QList<uint> propertyIds(qint64 code);
    // Replaces the templates of a code by templates of another kind, one undo entry in all.
    void changeTemplateKind(qint64 code, quint32 kind);
    // Writes the value at once to the templates of the default strokes and returns the others.
    template <class Write>
    QList<TGraphicsBase> writeDefaultStrokes(const QList<TGraphicsBase> &objects, Write write);

    int pageSize = 0;
    int controlId = 0;
    QList<qint64> controlCodes;
    ObjectsByCode objectsByCode;
    QMap<qint64, QList<uint>> propertyIdCache;
    // The canvas whose history holds the open step; null while none is open.
    QPointer<vGLWidget> stepCanvas;
};

// A value description of one property; nothing in the program makes one yet.
class PropertyData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int propertyId READ propertyId CONSTANT)
    Q_PROPERTY(QString inputMask READ inputMask CONSTANT)
    Q_PROPERTY(int decimals READ decimals CONSTANT)
    Q_PROPERTY(double maxValue READ maxValue CONSTANT)
    Q_PROPERTY(double minValue READ minValue CONSTANT)

public:
    PropertyData(int id, const QString &mask, int decimals, double maxValue, double minValue,
                 QObject *parent = nullptr)
        : QObject(parent), id(id), mask(mask), decimalCount(decimals), maximum(maxValue),
          minimum(minValue)
    {}
    int propertyId() const { return id; }
    QString inputMask() const { return mask; }
    int decimals() const { return decimalCount; }
    double maxValue() const { return maximum; }
    double minValue() const { return minimum; }

private:
    int id;
    QString mask;
    int decimalCount;
    double maximum;
    double minimum;
};
