#pragma once

#include "model/vxGraphics.h"

#include <QWidget>

class QSlider;
class vCanvasLink;

// Three sliders that tune the one selected strokes group made from a preset: detalization (ten
// times the interval multiplier), brightness (how far, in percent, the thickness multiplier
// exceeds the interval multiplier) and rotation (the negated rotation multiplier, in degrees).
// A group shown and released unmoved keeps its multipliers.
//
// THREAD-SAFETY: GUI thread; a release writes under the document guard, so a running pass breaks
// off before the multipliers change under it.
class PresetControls : public QWidget
{
    Q_OBJECT

public:
    explicit PresetControls(vCanvasLink *canvas, QWidget *parent = nullptr);

    void setGroup(const vxGraphics &group);
    const vxGraphics &group() const { return tuned; }

public slots:
    void _selection_changed(vxGraphics, bool);

private slots:
    void on_detalizationSlider_sliderReleased();
    void on_brightnessSlider_sliderReleased();
    void on_rotationSlider_sliderReleased();

private:
    void setSlidersEnabled(bool enabled);
    // Writes through `store` under the document guard, then asks for a render.
    template <class Store> void write(Store store);

    vCanvasLink *canvas = nullptr;
    vxGraphics tuned;
    QSlider *detalizationSlider = nullptr;
    QSlider *brightnessSlider = nullptr;
    QSlider *rotationSlider = nullptr;
};
