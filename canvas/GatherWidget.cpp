/*
 * Shows and edits the gathers of the free mesh that comes first in the canvas's selection. A
 * change of selection stores that mesh in form, and refresh() copies its values into the controls.
 * A user's change goes the other way, from the controls through FreeMeshData into form, and then
 * to redraw() and announceChange(). The refreshing flag keeps the first direction from setting off
 * the second. Slider moves pass through the delay timer, while the switch and the quality box
 * write at once.
 */
#include "canvas/GatherWidget.h"

#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassIds.h"
#include "model/DocumentGuard.h"
#include "model/vEnvironment.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSlider>
#include <QToolButton>

#include <algorithm>

GatherWidget::GatherWidget(vGLWidget *view, QWidget *parent) : QWidget(parent), canvas(view)
{
    setObjectName(QStringLiteral("GatherWidget"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    gatherSwitcher = new QToolButton(this);
    gatherSwitcher->setObjectName(QStringLiteral("gatherSwitcher"));
    gatherSwitcher->setCheckable(true);
    gatherSwitcher->setText(tr("3D"));
    gatherSwitcher->setToolTip(tr("Gathers"));
    mode = new QSlider(Qt::Horizontal, this);
    mode->setObjectName(QStringLiteral("mode"));
    mode->setRange(0, 5);
    mode->setToolTip(tr("Z order"));
    quality = new QComboBox(this);
    quality->setObjectName(QStringLiteral("quality"));
    quality->addItems({tr("low"), tr("norm"), tr("high"), tr("great")});
    quality->setToolTip(tr("Quality"));
    row->addWidget(gatherSwitcher);
    row->addWidget(mode, 1);
    row->addWidget(quality);

    delay.setSingleShot(true);
    delay.setInterval(modeDelayMs);
    connect(&delay, &QTimer::timeout, this, &GatherWidget::_create_mask);
    connect(vEnvironment::instance(), &vEnvironment::selectionChanged, this,
            &GatherWidget::_selection_changed);
    // Connects the on_ slots by object name, so the children must exist and be named by now. It
    // also comes after addItems, because filling the empty box changes its current index, which is
    // no choice of the user.
    QMetaObject::connectSlotsByName(this);
    _selection_changed();
}

void GatherWidget::refresh()
{
    refreshing = true;
    const bool on = form && FreeMeshData::gathersEnabled(form);
    gatherSwitcher->setChecked(on);
    mode->setEnabled(on);
    quality->setEnabled(on);
    // With gathers off, mode and quality keep the values last shown, and
    // on_gatherSwitcher_clicked() writes these when it switches the gathers on.
    if (on) {
        // Values from a file may lie outside the choices: shown clamped, never written back.
        quality->setCurrentIndex(std::clamp(FreeMeshData::gatherQuality(form) / 3, 0, 3));
        mode->setValue(FreeMeshData::gatherMode(form));
    }
    refreshing = false;
}

void GatherWidget::_selection_changed()
{
    // A rebuild still waiting was meant for the form held so far; left running, it would write the
    // slider's value into the newly selected one.
    delay.stop();
    const vxGraphics first = canvas ? canvas->firstSelected() : vxGraphics();
    form = first && first->classId() == ClassIds::FreeMesh ? first : vxGraphics();
    refresh();
}

void GatherWidget::redraw()
{
    if (!canvas)
        return;
    canvas->validateObjects();
    canvas->invalidateFrameCache();
    canvas->update();
}

void GatherWidget::announceChange()
{
    if (canvas)
        canvas->setModified(true);
    emit vEnvironment::instance()->startRender();
}

void GatherWidget::_create_mask()
{
    if (!form)
        return;
    {
        DocumentGuard::Hold hold;
        // The stored quality is three times the box's index: index 2 is written as 6, which
        // refresh() divides back to 2.
        FreeMeshData::updateGathers(form, mode->value(), quality->currentIndex() * 3);
    }
    redraw();
    announceChange();
}

void GatherWidget::on_gatherSwitcher_clicked(bool on)
{
    if (refreshing)
        return;
    if (!form) {
        refresh(); // the click checked the button; nothing was switched
        return;
    }
    {
        DocumentGuard::Hold hold;
        FreeMeshData::setGathersEnabled(form, on);
        if (on)
            FreeMeshData::updateGathers(form, mode->value(), quality->currentIndex() * 3);
    }
    refresh();
    redraw();
    emit vEnvironment::instance()->objectGatherChanged(form);
    announceChange();
}

void GatherWidget::on_mode_sliderMoved(int)
{
    if (refreshing)
        return;
    // Each move starts the wait anew: moves at 0, 100 and 200 ms give one rebuild, at about 350
    // ms, with the value the slider has then.
    delay.stop();
    delay.start();
}

void GatherWidget::on_mode_sliderReleased()
{
    if (mode->value() != pressedValue)
        emit vEnvironment::instance()->startRender();
}

void GatherWidget::on_mode_sliderPressed()
{
    pressedValue = mode->value();
}

void GatherWidget::on_quality_currentIndexChanged(int index)
{
    if (refreshing || !form)
        return;
    {
        DocumentGuard::Hold hold;
        FreeMeshData::updateGathers(form, mode->value(), index * 3);
    }
    redraw();
    announceChange();
}
