#include "panels/AAdvancedPropertiesForm.h"

#include "ui_AAdvancedPropertiesForm.h"

#include "meshes/FreeMeshData.h"
#include "model/ClassIds.h"
#include "model/vEnvironment.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesTemplateData.h"
#include "strokes/WrinkleSettings.h"

#include <cmath>

namespace {

constexpr quint32 freeMeshType = 0x01004101u;
constexpr quint32 wrinkleRecordIds[2] = {1001u, 1002u};

quint32 typeOf(const vxGraphics &object)
{
    return object ? object->classId() : 0u;
}

StrokesTemplateData *templateOf(const vxGraphics &object)
{
    if ((typeOf(object) & ClassIds::TemplateFamily) != ClassIds::TemplateFamily)
        return nullptr;
    return StrokesTemplateData::fromHandle(object);
}

// The free mesh whose wrinkle curve `curve` is, or null.
FreeMeshData *meshOfWrinkle(const vxGraphics &curve)
{
    if (!curve)
        return nullptr;
    const vxGraphics &parent = curve.as<GraphicsBaseData>()->parent();
    if (typeOf(parent) != freeMeshType)
        return nullptr;
    FreeMeshData *mesh = FreeMeshData::fromHandle(parent);
    return mesh && mesh->wrinkles.contains(curve) ? mesh : nullptr;
}

// A length from a damaged file may be NaN or huge: converting such a double to int is undefined,
// so it is brought into the spin box's range first. The box shows whole percents, cut toward 0.
int shownPercent(double value)
{
    if (!(value > 0.0))
        return 0;
    return int(std::trunc(std::min(value, 100.0)));
}

// Stores what a widget shows into the template when it differs from what the page put there.
template <class Field, class Shown> bool storeWhenChanged(Field &field, Shown now, Shown before)
{
    if (now == before)
        return false;
    field = Field(now);
    return true;
}

void announceEdit()
{
    vEnvironment *hub = vEnvironment::instance();
    emit hub->updateWorkspace();
    emit hub->startRender();
}

} // namespace

AAdvancedPropertiesForm::AAdvancedPropertiesForm(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::AdvancedPropertiesForm>())
{
    ui->setupUi(this);
    ui->stackedWidget->setCurrentIndex(TemplatePage);
    ui->crossedDirecrion->setCurrentIndex(0);

    vEnvironment *hub = vEnvironment::instance();
    connect(hub, &vEnvironment::selectionChanged, this,
            &AAdvancedPropertiesForm::_selection_changed);
    connect(hub, &vEnvironment::curveSelected, this, &AAdvancedPropertiesForm::_curve_selected);
    for (QCheckBox *box :
         {ui->crossEdgesEnbl, ui->isLocal, ui->crossedStrokesEnbl, ui->wrinklesEnbl})
        connect(box, &QCheckBox::clicked, this, &AAdvancedPropertiesForm::_tmpl_check_box_changed);
    connect(ui->crossedDirecrion, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AAdvancedPropertiesForm::_tmpl_int_value_changed);
    for (QSpinBox *box : {ui->lengthBlack, ui->lengthWhite})
        connect(box, &QSpinBox::editingFinished, this,
                &AAdvancedPropertiesForm::_accept_templates_changes);
    for (QDoubleSpinBox *box :
         {ui->wrinkleShiftA, ui->wrinkleShiftB, ui->wrinkleSmoothA, ui->wrinkleSmoothB})
        connect(box, &QDoubleSpinBox::editingFinished, this,
                &AAdvancedPropertiesForm::_accept_form_changes);
}

AAdvancedPropertiesForm::~AAdvancedPropertiesForm() = default;

int AAdvancedPropertiesForm::currentPage() const
{
    return ui->stackedWidget->currentIndex();
}

void AAdvancedPropertiesForm::_selection_changed()
{
    wrinkle.reset();
    // The curve-nodes control, whose edited curve would name the wrinkle curve here, does not
    // exist yet; a wrinkle curve reaches the page through curveSelected meanwhile.
    vCanvasLink *canvas = vEnvironment::instance()->canvasLink();
    const vxGraphics first = canvas ? canvas->firstSelected() : vxGraphics();
    if (templateOf(first)) {
        _show_template_page(first);
    } else if (typeOf(first) == freeMeshType) {
        // The mesh becomes the object of the page, so that its form-mask box acts on it.
        current = first;
        _show_form_page(first);
    } else {
        // Nothing on the page edits an object now; a held handle would only keep it alive.
        current.reset();
        _show_empty_page();
    }
}

void AAdvancedPropertiesForm::_curve_selected(TGraphicsBase curve)
{
    if (!meshOfWrinkle(curve))
        return;
    current = curve.as<GraphicsBaseData>()->parent();
    wrinkle = curve;
    _show_form_page(current);
}

void AAdvancedPropertiesForm::_show_empty_page()
{
    ui->stackedWidget->setCurrentIndex(EmptyPage);
}

void AAdvancedPropertiesForm::_show_template_page(TGraphicsBase object)
{
    _update_template_controls(object);
    ui->stackedWidget->setCurrentIndex(TemplatePage);
}

void AAdvancedPropertiesForm::_show_form_page(TGraphicsBase object)
{
    _update_form_controls(object);
    ui->stackedWidget->setCurrentIndex(FormPage);
}

void AAdvancedPropertiesForm::_accept_templates_changes()
{
    StrokesTemplateData *t = templateOf(current);
    if (!t || updating)
        return;
    // Each value is written only when its widget no longer shows what the fill put there. Every
    // pass reads these values but the local switch, which only the continuity pass reads; level
    // 47 raises the base-curve flag too, so the base curves are made again for the wrinkles.
    bool regenerate = false;
    regenerate |= storeWhenChanged(t->is_edge, ui->crossEdgesEnbl->isChecked(), shown.crossEdges);
    regenerate |= storeWhenChanged(t->edged_strokes, ui->crossedStrokesEnbl->isChecked(),
                                   shown.crossedStrokes);
    regenerate |=
        storeWhenChanged(t->crossed_dir, ui->crossedDirecrion->currentIndex(), shown.direction);
    regenerate |= storeWhenChanged(t->length_black, ui->lengthBlack->value(), shown.lengthBlack);
    regenerate |= storeWhenChanged(t->length_white, ui->lengthWhite->value(), shown.lengthWhite);
    regenerate |= storeWhenChanged(t->wrinkles_enbl, ui->wrinklesEnbl->isChecked(), shown.wrinkles);
    const bool global = !ui->isLocal->isChecked();
    const bool continuity = storeWhenChanged(t->edge_global, global, !shown.local);
    if (regenerate) {
        t->invalidate(Invalidation::EverythingLevel);
    } else if (continuity) {
        t->continuityDirty = true;
        t->markChanged();
    } else {
        return;
    }
    _update_template_controls(current);
    announceEdit();
}

void AAdvancedPropertiesForm::_accept_form_changes()
{
    if (FreeMeshData *mesh = meshOfWrinkle(wrinkle)) {
        bool changed = false;
        for (int record = 0; record < 2; ++record) {
            if (wrinkleRecordChanged(record)) {
                writeWrinkleRecord(record);
                changed = true;
            }
        }
        if (!changed)
            return;
        mesh->invalidate(Invalidation::EverythingLevel);
    }
    announceEdit();
}

void AAdvancedPropertiesForm::_tmpl_check_box_changed(bool)
{
    _accept_templates_changes();
}

void AAdvancedPropertiesForm::_tmpl_int_value_changed(int)
{
    _accept_templates_changes();
}

void AAdvancedPropertiesForm::_tmpl_double_value_changed(double)
{
    _accept_templates_changes();
}

void AAdvancedPropertiesForm::_update_template_controls(TGraphicsBase object)
{
    StrokesTemplateData *t = templateOf(object);
    updating = true;
    current.reset();
    if (t) {
        ui->crossEdgesEnbl->setChecked(t->is_edge);
        ui->isLocal->setChecked(t->is_edge && !t->edge_global);
        ui->isLocal->setEnabled(t->is_edge);
        ui->crossedStrokesEnbl->setChecked(t->edged_strokes);
        for (QWidget *w :
             {static_cast<QWidget *>(ui->crossedDirecrion), static_cast<QWidget *>(ui->lengthBlack),
              static_cast<QWidget *>(ui->lengthWhite)})
            w->setEnabled(t->edged_strokes);
        // An index the box does not have (a damaged file) leaves it without a current item.
        ui->crossedDirecrion->setCurrentIndex(t->crossed_dir);
        ui->lengthBlack->setValue(shownPercent(t->length_black));
        ui->lengthWhite->setValue(shownPercent(t->length_white));
        ui->wrinklesEnbl->setChecked(t->wrinkles_enbl);
        current = object;
    }
    shown.crossEdges = ui->crossEdgesEnbl->isChecked();
    shown.local = ui->isLocal->isChecked();
    shown.crossedStrokes = ui->crossedStrokesEnbl->isChecked();
    shown.direction = ui->crossedDirecrion->currentIndex();
    shown.lengthBlack = ui->lengthBlack->value();
    shown.lengthWhite = ui->lengthWhite->value();
    shown.wrinkles = ui->wrinklesEnbl->isChecked();
    updating = false;
    if (t)
        ui->strokesMask->setChecked(t->dynamicProperty("__strokes_mask").toBool());
}

void AAdvancedPropertiesForm::_update_form_controls(TGraphicsBase mesh)
{
    updating = true;
    if (typeOf(mesh) == freeMeshType)
        ui->formMask->setChecked(mesh->dynamicProperty("__form_mask").toBool());
    const bool held = meshOfWrinkle(wrinkle) != nullptr;
    for (QWidget *w :
         {ui->wrinkleShiftA, ui->wrinkleSmoothA, ui->wrinkleShiftB, ui->wrinkleSmoothB})
        w->setEnabled(held);
    if (held) {
        showWrinkleRecord(0);
        showWrinkleRecord(1);
    }
    updating = false;
}

void AAdvancedPropertiesForm::on_strokesMask_clicked(bool checked)
{
    StrokesTemplateData *t = templateOf(current);
    if (!t)
        return;
    t->setDynamicProperty("__strokes_mask", checked);
    t->invalidate(Invalidation::EverythingLevel);
    announceEdit();
}

void AAdvancedPropertiesForm::on_formMask_clicked(bool checked)
{
    if (typeOf(current) != freeMeshType)
        return;
    FreeMeshData *mesh = FreeMeshData::fromHandle(current);
    if (!mesh)
        return;
    mesh->setDynamicProperty("__form_mask", checked);
    mesh->invalidate(Invalidation::EverythingLevel);
    announceEdit();
}

namespace {

QDoubleSpinBox *shiftBox(Ui::AdvancedPropertiesForm &ui, int record)
{
    return record == 0 ? ui.wrinkleShiftA : ui.wrinkleShiftB;
}

QDoubleSpinBox *smoothBox(Ui::AdvancedPropertiesForm &ui, int record)
{
    return record == 0 ? ui.wrinkleSmoothA : ui.wrinkleSmoothB;
}

} // namespace

void AAdvancedPropertiesForm::showWrinkleRecord(int record)
{
    const QString text = wrinkle->property(wrinkleRecordIds[record], QVariant()).toString();
    // Text that is not a wrinkle record (missing, damaged) shows the default record.
    WrinkleSettings settings;
    WrinkleSettings::fromXml(settings, text);
    shiftBox(*ui, record)->setValue(settings.shift);
    smoothBox(*ui, record)->setValue(settings.smooth);
    // The boxes round to their decimals; what they show is what counts as unchanged.
    wrinkleShown[record].shift = shiftBox(*ui, record)->value();
    wrinkleShown[record].smooth = smoothBox(*ui, record)->value();
}

bool AAdvancedPropertiesForm::wrinkleRecordChanged(int record) const
{
    return shiftBox(*ui, record)->value() != wrinkleShown[record].shift ||
           smoothBox(*ui, record)->value() != wrinkleShown[record].smooth;
}

void AAdvancedPropertiesForm::writeWrinkleRecord(int record)
{
    WrinkleSettings settings;
    settings.shift = shiftBox(*ui, record)->value();
    settings.smooth = smoothBox(*ui, record)->value();
    settings.active = settings.smooth != 0.0 || settings.shift != 0.0;
    wrinkle->setProperty(wrinkleRecordIds[record], QVariant(WrinkleSettings::toXml(settings)));
    wrinkleShown[record].shift = settings.shift;
    wrinkleShown[record].smooth = settings.smooth;
}
