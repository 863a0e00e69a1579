#pragma once

#include "model/vxGraphics.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>

#include <memory>

class QWidget;

// The aggregator of one property group: it reduces the values a strokes template holds in that
// group to one 64-bit control code. Templates with equal codes share one editor in the panels.
class PropertiesControl
{
public:
    virtual ~PropertiesControl() = default;
    virtual qint64 signature(const vxGraphics &object) const = 0;

    // The aggregator of a property-group code; null for a code without one.
    static std::unique_ptr<PropertiesControl> forGroup(quint32 groupCode);
};

class ContinuityAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
};

class ThicknessPropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
};

class LineStylePropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
};

class ColorPropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
};

class DashedLinePropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
};

class BasreliefPropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
};

class TemplatePropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
};

class MaskPropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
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
    // entered) whose property ids hold `code` under its control code. The distinct codes are
    // appended to `codes`; `objects` is replaced by the code -> templates multimap, in which the
    // template met last comes first for a code. False for a code without aggregator, leaving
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
