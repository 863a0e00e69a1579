#include "panels/PresetControls.h"

#include "model/DocumentGuard.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"

#include <QFormLayout>
#include <QSettings>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

QSlider *makeSlider(const QString &name, int low, int high, QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(low, high);
    slider->setEnabled(false);
    return slider;
}

int roundedWithin(double value, int low, int high)
{
    if (!std::isfinite(value))
        return low;
    return int(std::lround(std::clamp(value, double(low), double(high))));
}

} // namespace

PresetControls::PresetControls(vCanvasLink *canvas, QWidget *parent)
    : QWidget(parent), canvas(canvas)
{
    setObjectName(QStringLiteral("PresetControls"));
    // Detalization starts at 1: it divides the brightness.
    detalizationSlider = makeSlider(QStringLiteral("detalizationSlider"), 1, 100, this);
    brightnessSlider = makeSlider(QStringLiteral("brightnessSlider"), -90, 300, this);
    rotationSlider = makeSlider(QStringLiteral("rotationSlider"), -180, 180, this);
    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Detalization"), detalizationSlider);
    layout->addRow(tr("Brightness"), brightnessSlider);
    layout->addRow(tr("Rotation"), rotationSlider);
    QMetaObject::connectSlotsByName(this);
}

void PresetControls::setSlidersEnabled(bool enabled)
{
    detalizationSlider->setEnabled(enabled);
    brightnessSlider->setEnabled(enabled);
    rotationSlider->setEnabled(enabled);
}

void PresetControls::_selection_changed(vxGraphics, bool)
{
    const vxGraphics first = canvas && canvas->hasSingleSelection() ? canvas->firstSelected()
                                                                    : vxGraphics();
    if (first && (first->classId() & 0x1004100u) == 0x1004100u &&
        StrokesGroupData::fromHandle(first))
        setGroup(first);
    else
        setSlidersEnabled(false);
}

void PresetControls::setGroup(const vxGraphics &group)
{
    const StrokesGroupData *g = StrokesGroupData::fromHandle(group);
    if (!g)
        return;
    tuned = group;
    // The inverse of what the releases write, rounded: an unmoved release gives the group back
    // the multipliers it has.
    const int d = roundedWithin(10.0 * g->interval_mul, detalizationSlider->minimum(),
                                detalizationSlider->maximum());
    const int b = roundedWithin(100.0 * (10.0 * g->thickness_mul / d - 1.0),
                                brightnessSlider->minimum(), brightnessSlider->maximum());
    const int r = roundedWithin(-g->rotation_mul, rotationSlider->minimum(),
                                rotationSlider->maximum());
    detalizationSlider->setValue(d);
    brightnessSlider->setValue(b);
    rotationSlider->setValue(r);
    setSlidersEnabled(true);
    QSettings store(QStringLiteral("project_config"), QString());
    store.setValue(QStringLiteral("interval_mul"), d);
    store.setValue(QStringLiteral("thickness_mul"), b);
    store.setValue(QStringLiteral("rotation_mul"), r);
}

template <class Store> void PresetControls::write(Store store)
{
    StrokesGroupData *g = StrokesGroupData::fromHandle(tuned);
    if (!g)
        return;
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        store(*g);
    }
    emit vEnvironment::instance()->startRender();
}

void PresetControls::on_detalizationSlider_sliderReleased()
{
    const double d = detalizationSlider->value();
    const double f = 1.0 + brightnessSlider->value() / 100.0;
    write([d, f](StrokesGroupData &g) {
        g.setIntervalMul(d / 10.0);
        g.setThicknessMul(f * d / 10.0);
    });
}

void PresetControls::on_brightnessSlider_sliderReleased()
{
    const double d = detalizationSlider->value();
    const double f = 1.0 + brightnessSlider->value() / 100.0;
    write([d, f](StrokesGroupData &g) { g.setThicknessMul(f * d / 10.0); });
}

void PresetControls::on_rotationSlider_sliderReleased()
{
    const double r = rotationSlider->value();
    write([r](StrokesGroupData &g) { g.setRotationMul(-r); });
}
