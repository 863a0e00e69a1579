#pragma once

#include "model/vxGraphics.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QVarLengthArray>

#include <memory>

class PropertiesBasics;
class PropertiesControlNotifier;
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

    // The control code of a template in this aggregator's walk: templates with equal value keys
    // share one; a new key gets its signature, moved on while another key holds that number.
    qint64 controlCode(const vxGraphics &object);
    const QSet<qint64> &codesInUse() const { return usedCodes; }

    // The widget operations of the panels. The control for the object's code, made on first use
    // as a child of `parent` and given the object (the first object loads it).
    QWidget *control(const vxGraphics &object, QWidget *parent);
    // The notifier of the control made for the object's code, or null; never makes one.
    PropertiesControlNotifier *controlFor(const vxGraphics &object);
    // The objects of the control made for the object's code, or an empty list.
    QList<vxGraphics> objectsLike(const vxGraphics &object);

protected:
    // A new editor of this group's editor class.
    virtual QWidget *makeControl(QWidget *parent) const = 0;

private:
    PropertiesBasics *basicsFor(const vxGraphics &object);

    QHash<PropertyValueKey, qint64> codeOfKey;
    QSet<qint64> usedCodes;
    // Not owned: the controls are Qt children of the parent given to control().
    QMap<qint64, QWidget *> controls;
    QMap<qint64, PropertiesBasics *> basics;
};

class ContinuityAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;

protected:
    QWidget *makeControl(QWidget *parent) const override;
};

class ThicknessPropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;

protected:
    QWidget *makeControl(QWidget *parent) const override;
};

class LineStylePropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;

protected:
    QWidget *makeControl(QWidget *parent) const override;
};

class ColorPropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;

protected:
    QWidget *makeControl(QWidget *parent) const override;
};

class DashedLinePropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;

protected:
    QWidget *makeControl(QWidget *parent) const override;
};

class BasreliefPropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;

protected:
    QWidget *makeControl(QWidget *parent) const override;
};

class TemplatePropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;

protected:
    QWidget *makeControl(QWidget *parent) const override;
};

class MaskPropertiesAgg : public PropertiesControl
{
public:
    qint64 signature(const vxGraphics &object) const override;
    void valueKey(const vxGraphics &object, PropertyValueKey &key) const override;

protected:
    QWidget *makeControl(QWidget *parent) const override;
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

    // The widget variant: one control per distinct control code, made as a child of `parent`
    // and given every template of its code (the template met first loads it). Each control is
    // appended to `controls` once, in the order of first use; `objects` is replaced by the
    // control -> templates multimap (the template met last comes first). A control with a locked
    // template (itself or through a group) is disabled. The editing signals of each control
    // reach the process-wide controller once. False for a code without aggregator.
    bool buildWidgets(const TGraphicsGroup &group, uint code, QWidget *parent,
                      QList<QWidget *> &controls, QMultiMap<QWidget *, TGraphicsBase> &objects);

    // Receives the editing signals of every control: a drag stops a running render, an applied
    // edit starts one. Made on first use, never destroyed.
    static vPropertiesController *editingController();

public slots:
    void _control_editing_started(QWidget *control);
    void _control_editing_finished(QWidget *control);

private:
    // Filled by the widget panels' builder.
    QMap<qint64, QWidget *> controlsByCode;
    QMultiMap<QWidget *, TGraphicsBase> objectsByControl;
    // Filled by collectValueSets.
    QSet<qint64> codeSet;
    QMultiMap<qint64, TGraphicsBase> objectsByCode;
};
