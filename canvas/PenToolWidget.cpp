/*
 * Shows the pencil's colour and averaging in a small bar and lets the user change them. The
 * starting values come from the canvas's active tool when that is a pencil, else from the stored
 * settings. An edit in the box or an accepted colour goes to the active pencil; with another tool
 * active only the bar itself changes. Selecting a free-curve template feeds its averaging through
 * the same box.
 */
#include "canvas/PenToolWidget.h"

#include "canvas/AbstractToolData.h"
#include "canvas/PencilToolData.h"
#include "canvas/vGLWidget.h"
#include "model/vEnvironment.h"
#include "templates/FreeStrokesTemplateData.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>

namespace {

// The active tool of the canvas when it is a pencil; every other tool ignores the options.
PencilToolData *activePencil(const vGLWidget *canvas)
{
    const vxGraphics tool = canvas ? canvas->activeTool() : vxGraphics();
    if (!tool || tool->classId() != AbstractToolData::PencilTool)
        return nullptr;
    return PencilToolData::of(tool);
}

} // namespace

PenToolWidget::PenToolWidget(vGLWidget *canvas, QWidget *parent) : QWidget(parent), canvas(canvas)
{
    setObjectName(QStringLiteral("PenToolWidget"));
    colorButton = new QToolButton(this);
    colorButton->setObjectName(QStringLiteral("colorButton"));
    colorButton->setToolTip(tr("Pencil colour"));
    colorButton->setIconSize(QSize(16, 16));
    auto *label = new QLabel(tr("Averaging:"), this);
    averange = new QSpinBox(this);
    averange->setObjectName(QStringLiteral("averange"));
    averange->setRange(0, FreeStrokesTemplateData::MaxWindow);
    averange->setToolTip(tr("Averaging of the strokes of new templates"));
    label->setBuddy(averange);
    int averaging = 3;
    if (const PencilToolData *pencil = activePencil(targetCanvas())) {
        color = pencil->color();
        averaging = pencil->averaging();
    } else {
        PencilToolData::storedOptions(color, averaging);
    }
    // Set before connectSlotsByName runs, so filling the box with its starting value does not call
    // on_averange_valueChanged and write the setting back.
    averange->setValue(averaging);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(colorButton);
    layout->addWidget(label);
    layout->addWidget(averange);
    layout->addStretch(1);
    showColor();
    connect(vEnvironment::instance(), &vEnvironment::templateSelected, this,
            &PenToolWidget::_template_selected);
    // Ties on_averange_valueChanged and on_colorButton_clicked to the children by object name, so
    // the names must be set by now and must change together with the slots.
    QMetaObject::connectSlotsByName(this);
}

vGLWidget *PenToolWidget::targetCanvas() const
{
    return canvas ? canvas : vEnvironment::instance()->glWidget();
}

void PenToolWidget::showColor()
{
    QPixmap swatch(colorButton->iconSize());
    swatch.fill(color);
    colorButton->setIcon(QIcon(swatch));
}

void PenToolWidget::_color_picker_changed(QColor value)
{
    if (!value.isValid())
        return;
    color = value;
    showColor();
    if (PencilToolData *pencil = activePencil(targetCanvas()))
        pencil->setColor(value);
}

void PenToolWidget::on_averange_valueChanged(int value)
{
    if (PencilToolData *pencil = activePencil(targetCanvas()))
        pencil->setAveraging(value);
}

void PenToolWidget::_template_selected(TGraphicsBase object)
{
    // QSpinBox reports only a real change: with 3 in the box, a template averaging 5 leads to
    // on_averange_valueChanged(5) and so sets the pencil, while one averaging 3 does nothing.
    if (const FreeStrokesTemplateData *templ = FreeStrokesTemplateData::isFreeCurveTemplate(object)
                                                   ? FreeStrokesTemplateData::of(object)
                                                   : nullptr)
        averange->setValue(int(templ->averaning()));
}

void PenToolWidget::on_colorButton_clicked()
{
    // The dialog is made once and kept as a child. open() returns at once, so the choice arrives
    // later through colorSelected; cancelling sends nothing.
    if (!picker) {
        picker = new QColorDialog(color, this);
        picker->setObjectName(QStringLiteral("pencilColorDialog"));
        connect(picker, &QColorDialog::colorSelected, this, &PenToolWidget::_color_picker_changed);
    }
    picker->setCurrentColor(color);
    picker->open();
}
