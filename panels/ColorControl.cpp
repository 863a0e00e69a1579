/*
 * Couples a three-entry mode box and a colour picker to the colour fields of stroke templates.
 * load() shows one template's values; a change in either widget goes through applied(), which
 * writes to the listed objects that resolve to a template and then signals. The box index itself
 * is stored as the mode, so the order of its entries must stay 0 black, 1 white, 2 palette.
 */
#include "panels/ColorControl.h"

#include "model/vEnvironment.h"
#include "panels/ColorPicker.h"
#include "panels/QuietLayout.h"
#include "strokes/StrokesTemplateData.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

QIcon modeIcon(const char *name)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/resources/") + QLatin1String(name), QSize(),
                 QIcon::Normal, QIcon::Off);
    return icon;
}

} // namespace

ColorControl::ColorControl(QWidget *parent) : QWidget(parent)
{
    ensureWidgetControlResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ColorControl"));
    setWindowTitle(tr("Form"));
    resize(259, 29);
    setMinimumSize(0, 0);
    setMaximumSize(16777215, 29);
    setBaseSize(0, 26);

    auto *outer = setQuietLayout<QVBoxLayout>(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    outer->addLayout(row);

    colorMode = new QComboBox(this);
    colorMode->setObjectName(QStringLiteral("colorMode"));
    colorMode->addItem(modeIcon("black.png"), QString());
    colorMode->addItem(modeIcon("white.png"), QString());
    colorMode->addItem(modeIcon("palette.png"), QString());
    colorMode->setMinimumHeight(26);
    colorMode->setMaximumHeight(26);
    row->addWidget(colorMode);

    colorPicker = new QtColorPicker(this, 16, true);
    colorPicker->setObjectName(QStringLiteral("colorPicker"));
    colorPicker->setFixedSize(20, 20);
    colorPicker->setIconSize(QSize(22, 22));
    colorPicker->setAutoRaise(true);
    row->addWidget(colorPicker);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // The form's translation step: the texts come after the items were made.
    colorMode->setItemText(0, tr("Black"));
    colorMode->setItemText(1, tr("White"));
    colorMode->setItemText(2, tr("Palette"));
    colorPicker->setText(tr("..."));

    // Matches the on_ slots to the object names set above. It has to follow the addItem calls: the
    // first of them moves the index from -1 to 0, which would already run applied().
    QMetaObject::connectSlotsByName(this);

    colorPicker->insertPaletteColors();
    connect(colorPicker, &QtColorPicker::colorChanged, this, &ColorControl::_color_picker_changed);
    connect(vEnvironment::instance(), &vEnvironment::changedTemplate, this,
            &ColorControl::_changed_object);
}

void ColorControl::load(const vxGraphics &object)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
    if (!t)
        return;
    const QSignalBlocker blocker(colorMode);
    const int mode = t->color_mode;
    if (mode == 2) {
        // The index is set before the colour because only the box is blocked: a new picker colour
        // emits colorChanged, and apply() then reads the mode from the box.
        colorMode->setCurrentIndex(2);
        colorPicker->setCurrentColor(QColor::fromRgba(t->strokeColor()));
        colorPicker->show();
    } else {
        // The box has no entry for mode 3 (or for a mode from a damaged file): none is current.
        colorMode->setCurrentIndex(mode >= 0 && mode < colorMode->count() ? mode : -1);
        colorPicker->hide();
    }
}

void ColorControl::apply()
{
    const int mode = colorMode->currentIndex();
    const quint32 argb = colorPicker->currentColor().rgba();
    const PropertiesEditScope scope;
    for (const vxGraphics &object : qAsConst(objects)) {
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
        if (!t)
            continue;
        t->color_mode = mode;
        // Black and white leave the stored palette colour as it was. The value keeps its alpha,
        // which load() reads back with fromRgba.
        if (mode == 2)
            t->color = argb;
        t->invalidate(Invalidation::ColorLevel);
    }
}

void ColorControl::applied()
{
    // The templates are written before either signal goes out, so receivers read the new values.
    apply();
    emit notifier.editingFinished(this);
    emit vEnvironment::instance()->colorChanged();
}

void ColorControl::on_colorMode_currentIndexChanged(int index)
{
    // Index -1 means no current entry and must not be stored as a mode.
    if (index < 0)
        return;
    colorPicker->setVisible(index == 2);
    applied();
}

void ColorControl::_color_picker_changed(const QColor &)
{
    applied();
}

void ColorControl::_changed_object(TGraphicsBase oldObject, TGraphicsBase newObject)
{
    replaceObject(oldObject, newObject);
}

void ColorControl::on_colorPicker_clicked() {}
