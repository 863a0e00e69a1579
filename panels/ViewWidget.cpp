/*
 * Builds three rows of view controls and wires them to their slots by object name at the end of
 * the constructor. Zoom, render, bounds and selection buttons keep no state here: their slots emit
 * signals of the vEnvironment hub. The source-picture controls write process-wide values instead.
 * The layer held from the last active-layer change decides, with the picture lookup in the
 * validation slot, whether the source button can be used.
 */
#include "panels/ViewWidget.h"

#include "model/ClassIds.h"
#include "model/LrSectionData.h"
#include "model/vEnvironment.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The object name is more than a label: connectSlotsByName ties a child named zoomIn to
// on_zoomIn_clicked, so renaming one without the other silently cuts the button off.
QToolButton *viewButton(const QString &name, const QString &text, bool checkable, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(text);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    return button;
}

} // namespace

ViewWidget::ViewWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ViewWidget"));
    auto *zoomRow = new QHBoxLayout;
    zoomRow->addWidget(viewButton(QStringLiteral("zoomToFit"), tr("Fit"), false, this));
    zoomRow->addWidget(viewButton(QStringLiteral("zoomOut"), tr("Zoom out"), false, this));
    zoomRow->addWidget(viewButton(QStringLiteral("zoomIn"), tr("Zoom in"), false, this));
    zoomRow->addWidget(
        viewButton(QStringLiteral("zoomToSelected"), tr("Zoom to selection"), false, this));
    zoomRow->addStretch(1);

    // The switches start as the program starts: rendering, bounds and selection all on.
    auto *showRow = new QHBoxLayout;
    for (const auto &b : {std::make_pair("autoRenderButton", QT_TR_NOOP("Auto render")),
                          std::make_pair("showBoundsButton", QT_TR_NOOP("Bounds")),
                          std::make_pair("showSelectionButton", QT_TR_NOOP("Selection"))}) {
        QToolButton *button = viewButton(QLatin1String(b.first), tr(b.second), true, this);
        // Set before the slots are connected, so these initial states are not sent to the hub as
        // toggles.
        button->setChecked(true);
        showRow->addWidget(button);
    }
    measurementBox = new QComboBox(this);
    measurementBox->setObjectName(QStringLiteral("measurementBox"));
    measurementBox->addItems({tr("px"), tr("mm"), tr("inch")});
    // Also done before the connections, so showing the stored unit does not write it back.
    measurementBox->setCurrentIndex(vEnvironment::measurement());
    showRow->addWidget(measurementBox);
    showRow->addStretch(1);

    auto *sourceRow = new QHBoxLayout;
    sourceVisible = viewButton(QStringLiteral("sourceVisible"), tr("Source image"), true, this);
    sourceVisible->setChecked(sourceImageVisible);
    sourceVisible->setEnabled(false);
    sourceImageOpacity = new QSlider(Qt::Horizontal, this);
    sourceImageOpacity->setObjectName(QStringLiteral("sourceImageOpacity"));
    sourceImageOpacity->setRange(0, 100);
    // The leading :: picks the process-wide fraction, not the slider member of the same name.
    // Rounding matters: 0.29 * 100.0 comes out just below 29 and a plain cast would give 28.
    sourceImageOpacity->setValue(int(std::lround(::sourceImageOpacity * 100.0)));
    sourceImageOpacity->setToolTip(tr("Source image opacity"));
    sourceImageOpacity->setEnabled(false);
    sourceRow->addWidget(sourceVisible);
    sourceRow->addWidget(sourceImageOpacity, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(zoomRow);
    layout->addLayout(showRow);
    layout->addLayout(sourceRow);
    // Needs the children to exist and be named by now; a child added later would not be connected.
    QMetaObject::connectSlotsByName(this);
}

void ViewWidget::_active_layer_changed(TLayer active)
{
    // The whole family mask must be present in the class id; sharing some of its bits is not
    // enough.
    if (active && (active->classId() & ClassIds::SectionFamily) == ClassIds::SectionFamily) {
        layer = active;
        sourceVisible->setEnabled(true);
        sourceImageOpacity->setEnabled(sourceVisible->isChecked());
    } else {
        layer = TLayer();
        sourceVisible->setEnabled(false);
        sourceImageOpacity->setEnabled(false);
    }
}

void ViewWidget::_validate_controls()
{
    // setChecked emits toggled but not clicked, so on_sourceVisible_clicked does not run and the
    // shared value is not written again.
    sourceVisible->setChecked(sourceImageVisible);
    sourceImageOpacity->setEnabled(sourceImageVisible);
    vxGraphics picture;
    // The picture is fetched just for the yes or no of the lookup; without a held layer the lookup
    // is skipped.
    sourceVisible->setEnabled(layer && LrSectionData::sourcePict(layer, picture, true));
}

void ViewWidget::_measurement_changed(int index)
{
    // A new index comes back through on_measurementBox_currentIndexChanged; an index already shown
    // emits nothing, which ends the round trip.
    measurementBox->setCurrentIndex(index);
}

void ViewWidget::on_sourceVisible_clicked(bool checked)
{
    setSourceImageVisible(checked);
    sourceVisible->setChecked(checked);
    sourceImageOpacity->setEnabled(checked);
}

void ViewWidget::on_sourceImageOpacity_sliderMoved(int position)
{
    // The slider's percent becomes a fraction, 35 giving 0.35. sliderMoved comes from dragging, so
    // setValue in code does not get here.
    setSourceImageOpacity(position / 100.0);
}

void ViewWidget::on_zoomToFit_clicked()
{
    emit vEnvironment::instance()->zoomToFit();
}

void ViewWidget::on_zoomOut_clicked()
{
    emit vEnvironment::instance()->zoomOut();
}

void ViewWidget::on_zoomIn_clicked()
{
    emit vEnvironment::instance()->zoomIn();
}

void ViewWidget::on_zoomToSelected_clicked()
{
    emit vEnvironment::instance()->zoomToSelected();
}

void ViewWidget::on_autoRenderButton_toggled(bool checked)
{
    emit vEnvironment::instance()->setAutoRender(checked);
}

void ViewWidget::on_showBoundsButton_toggled(bool checked)
{
    emit vEnvironment::instance()->showBounds(checked);
}

// Bound to clicked, unlike the two toggled slots above: setChecked from code changes the button
// without telling the hub.
void ViewWidget::on_showSelectionButton_clicked(bool checked)
{
    emit vEnvironment::instance()->showSelection(checked);
}

void ViewWidget::on_measurementBox_currentIndexChanged(int index)
{
    // A combo box reports -1 when it has no current item, which is no unit to store.
    if (index >= 0)
        vEnvironment::setMeasurement(index);
}
