#pragma once

#include "model/vxGraphics.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QVarLengthArray>

#include <memory>

class QWidget;

// The values a strokes template holds in one property group, stored exactly (doubles by their bit
// pattern, with -0 taken as 0 and every NaN as one NaN): two templates share an editor only when
// their keys are equal.
struct PropertyValueKey
{
    // Kinds with many parameters spill to the heap; the usual groups stay inline.
    QVarLengthArray<quint64, 16> words;

    void add(quint64 word) { words.append(word); }
    void addDouble(double value);
    friend bool operator==(const PropertyValueKey &a, const PropertyValueKey &b)
    {
        return a.words == b.words;
    }
};
uint qHash(const PropertyValueKey &key, uint seed = 0);

// The aggregator of one property group. Its signature reduces the values a strokes template holds
// in that group to a 64-bit number; the formula is lossy (different values can meet on one
// number), so templates are grouped by their exact value key and the signature only proposes
// the control code, which stays an opaque key for the editors.
class PropertiesControl
{
public:
    virtual ~PropertiesControl() = default;
    virtual qint64 signature(const vxGraphics &object) const = 0;
    // The exact values of the group that the signature summarises, with the lock term where the
    // signature counts it.
    virtual void valueKey(const vxGraphics &object, PropertyValueKey &key) const = 0;

    // The aggregator of a property-group code; null for a code without one.
    static std::unique_ptr<PropertiesControl> forGroup(quint32 groupCode);
};

class ContinuityAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;
};

class ThicknessPropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;
};

class LineStylePropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;
};

class ColorPropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;
};

class DashedLinePropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;
};

class BasreliefPropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;
};

class TemplatePropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;
};

class MaskPropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;
};

// Groups the strokes templates below a group by their control code in one property group. One
// controller serves one refresh of the panels. GUI thread; the walk reads template values without
// a lock, as the panels do everywhere.
class vPropertiesController : public QObject
{
    Q_OBJECT

public:
    vPropertiesController() = default;

    // Files every strokes template below `group` (sub-groups walked depth first, templates not
    // entered) whose property ids hold `code` under its control code. Templates with equal
    // values in the group get one code: the signature of the first of them met, moved to the
    // next free number when a template with other values already holds it. The distinct codes
    // are appended to `codes`; `objects` is replaced by the code -> templates multimap, in which
    // the template met last comes first for a code. False for a code without aggregator, leaving
    // both containers of the caller untouched; else whether `codes` holds anything.
    bool collectValueSets(const TGraphicsGroup &group, uint code, QList<qint64> &codes,
                          QMultiMap<qint64, TGraphicsBase> &objects);

private:
    // Filled by the widget panels' builder.
    QMap<qint64, QWidget *> controlsByCode;
    QMultiMap<QWidget *, TGraphicsBase> objectsByControl;
    // Filled by collectValueSets.
    QSet<qint64> codeSet;
    QMultiMap<qint64, TGraphicsBase> objectsByCode;
};
