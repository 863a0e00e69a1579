/*
 * Builds the project page's controls in code, fills them from the settings store and writes them
 * back through saveSettings, which leaves values equal to the stored ones alone. The strokes list
 * drives the number field beside it: switching to stroked or zigzag reads that mode's own number
 * from the store. The source list and the optimization box act at once, without waiting for
 * saveSettings. Slots are connected by object name, so buildForm has to name the widgets before
 * connectSlotsByName runs.
 */
#include "app/PrefProject.h"

#include "app/PrefEditor.h"
#include "canvas/vGLWidget.h"
#include "model/DocumentData.h"
#include "model/vEnvironment.h"
#include "panels/ColorPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Fixes the organisation and application names in one place, so the short-lived stores opened by
// the constructor, the slots and the save methods reach the same settings.
struct ProjectUiStore : QSettings
{
    ProjectUiStore()
        : QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"))
    {}
};

QLabel *projectLabel(QWidget *parent, const char *name, const QString &text, bool bold = false)
{
    auto *shown = new QLabel(text, parent);
    shown->setObjectName(QLatin1String(name));
    QFont font = shown->font();
    font.setPointSize(11);
    font.setBold(bold);
    shown->setFont(font);
    return shown;
}

// Gives an empty handle when the environment has no canvas, so callers test the result before they
// use it.
vxGraphics canvasDocument()
{
    vGLWidget *canvas = vEnvironment::instance()->glWidget();
    return canvas ? canvas->document() : vxGraphics();
}

} // namespace

PrefProject::PrefProject(QWidget *parent) : QWidget(parent)
{
    buildForm();
    QMetaObject::connectSlotsByName(this);
    backgroundColor->insertPaletteColors();

    ProjectUiStore store;
    QColor colour(Qt::white);
    if (store.contains(QStringLiteral("project_back_color"))) {
        colour = PrefEditor::storedColor(
            store.value(QStringLiteral("project_back_color"), QStringLiteral("#ffffff")),
            QColor(Qt::white));
    }
    backgroundColor->setCurrentColor(colour);

    bool ok = false;
    // Text that is no number, or a number outside 0 to 2 such as 7, falls back to 0, the filled
    // shapes, because the list has just three entries.
    int mode = store.value(QStringLiteral("export_strokes_mode"), 0).toInt(&ok);
    if (!ok || mode < 0 || mode > 2)
        mode = 0;
    exportStrokesMode->setCurrentIndex(mode);
    // The list already stands at 0 after buildForm, so setting 0 emits no signal and the label and
    // number field would stay visible. The direct call covers that case; for 1 and 2 it repeats
    // what the signal did.
    on_exportStrokesMode_currentIndexChanged(mode);

    expDetails->setValue(1.0);
    expError->setValue(0.001);

    const vxGraphics document = canvasDocument();
    // The slots are already connected here: moving the list to 1 calls
    // on_sourceBox_currentIndexChanged, which writes back the false just read, so the flag keeps
    // its value.
    if (document)
        sourceBox->setCurrentIndex(DocumentData::singleWorkspace(document) ? 0 : 1);

    // The hidden controls keep their values, and saveSettings still stores them.
    checkOptimization->hide();
    expDetails->hide();
    expError->hide();
    labelDetails->hide();
    labelError->hide();
}

void PrefProject::buildForm()
{
    setObjectName(QStringLiteral("PrefProject"));
    resize(596, 311);
    setWindowTitle(tr("Project"));
    setStyleSheet(QStringLiteral("background: #5b5c6b; color: #ffffff;"));
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(6, 6, 6, 6);

    auto *gridLayout_3 = new QGridLayout;
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    gridLayout_3->setSpacing(4);
    QLabel *title = projectLabel(this, "label_7", tr("Project:"), true);
    title->setMinimumWidth(60);
    gridLayout_3->addWidget(title, 0, 0);
    QLabel *source = projectLabel(this, "label_8", tr("Source:"));
    source->setMinimumWidth(71);
    source->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sourceBox = new QComboBox(this);
    sourceBox->setObjectName(QStringLiteral("sourceBox"));
    sourceBox->addItems({tr("None"), tr("Image")});
    gridLayout_3->addWidget(source, 2, 0);
    gridLayout_3->addWidget(sourceBox, 2, 1);
    verticalLayout->addLayout(gridLayout_3);

    auto *gridLayout_2 = new QGridLayout;
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(4);
    gridLayout_2->setContentsMargins(0, 12, 0, 4);
    gridLayout_2->addWidget(projectLabel(this, "label_12", tr("Background:"), true), 0, 0);
    backgroundColor = new QtColorPicker(this);
    backgroundColor->setObjectName(QStringLiteral("backgroundColor"));
    backgroundColor->setText(QStringLiteral("..."));
    gridLayout_2->addWidget(projectLabel(this, "label_2", tr("Color:")), 1, 0);
    gridLayout_2->addWidget(backgroundColor, 1, 1);
    verticalLayout->addLayout(gridLayout_2);

    auto *gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 12);
    gridLayout->addWidget(projectLabel(this, "projectLabel", tr("Export:"), true), 0, 0);
    exportStrokesMode = new QComboBox(this);
    exportStrokesMode->setObjectName(QStringLiteral("exportStrokesMode"));
    exportStrokesMode->addItems({tr("Filled shapes"), tr("Stroked shapes"), tr("Zigzag")});
    gridLayout->addWidget(projectLabel(this, "label_3", tr("Strokes:")), 2, 0);
    gridLayout->addWidget(exportStrokesMode, 2, 1);
    // One label and one number field serve both the stroked and the zigzag mode; the mode slot
    // sets their text and value.
    expLabel = projectLabel(this, "expLabel", tr("param:"));
    expParam = new QDoubleSpinBox(this);
    expParam->setObjectName(QStringLiteral("expParam"));
    expParam->setDecimals(0);
    // Fewer than one line per millimetre would export nothing to engrave.
    expParam->setRange(1, 100);
    gridLayout->addWidget(expLabel, 2, 2);
    gridLayout->addWidget(expParam, 2, 3);
    checkOptimization = new QCheckBox(tr("Optimization:"), this);
    checkOptimization->setObjectName(QStringLiteral("checkOptimization"));
    gridLayout->addWidget(checkOptimization, 3, 0);
    widgetOptimization = new QWidget(this);
    widgetOptimization->setObjectName(QStringLiteral("widgetOptimization"));
    widgetOptimization->setMinimumWidth(111);
    auto *optimizationLayout = new QHBoxLayout(widgetOptimization);
    optimizationLayout->setContentsMargins(0, 0, 0, 0);
    labelDetails = projectLabel(widgetOptimization, "labelDetails", tr("details:"));
    expDetails = new QDoubleSpinBox(widgetOptimization);
    expDetails->setObjectName(QStringLiteral("expDetails"));
    expDetails->setRange(0.01, 10);
    optimizationLayout->addWidget(labelDetails);
    optimizationLayout->addWidget(expDetails);
    gridLayout->addWidget(widgetOptimization, 3, 1);
    labelError = projectLabel(this, "labelError", tr("error:"));
    expError = new QDoubleSpinBox(this);
    expError->setObjectName(QStringLiteral("expError"));
    // The lower limit needs three decimals: with the default two, 0.001 would be rounded to 0.00.
    expError->setDecimals(3);
    expError->setRange(0.001, 10);
    expError->setSingleStep(0.1);
    gridLayout->addWidget(labelError, 3, 2);
    gridLayout->addWidget(expError, 3, 3);
    verticalLayout->addLayout(gridLayout);
    verticalLayout->addStretch();
}

// 7.9 gives 7, 0.4 is cut to 0 and raised to 1, and 250 gives 100. The finite check is needed
// because a conversion can succeed with infinity or NaN, and neither is a usable count.
double PrefProject::storedPerMm(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return DefaultPerMm;
    return qBound(1.0, std::trunc(number), 100.0);
}

// The number comes from the store on a switch to mode 1 or 2, so one typed but not saved is
// replaced when the mode changes.
void PrefProject::on_exportStrokesMode_currentIndexChanged(int index)
{
    ProjectUiStore store;
    switch (index) {
    case 1:
        expLabel->setText(tr("Lines on 1 mm:"));
        expParam->setValue(storedPerMm(store.value(QStringLiteral("lines_on_mm"), DefaultPerMm)));
        break;
    case 2:
        expLabel->setText(tr("Zigzag on 1 mm:"));
        expParam->setValue(storedPerMm(store.value(QStringLiteral("zigzag_on_mm"), DefaultPerMm)));
        break;
    // Filled shapes take no number. The early return keeps the show calls below from undoing the
    // hiding; index -1, no selection, ends here too.
    default:
        expLabel->hide();
        expParam->hide();
        return;
    }
    expLabel->show();
    expParam->show();
}

// Index 0 sets the document's single workspace flag and index 1 clears it, matching how the
// constructor reads it. Without a document the choice has no effect.
void PrefProject::on_sourceBox_currentIndexChanged(int index)
{
    const vxGraphics document = canvasDocument();
    if (document)
        DocumentData::setSingleWorkspace(document, index == 0);
}

void PrefProject::on_checkOptimization_clicked(bool checked)
{
    ProjectUiStore().setValue(QStringLiteral("optimization_on"), checked);
}

bool PrefProject::saveSettings()
{
    ProjectUiStore store;
    // The colour is stored as the text of name(), "#rrggbb", which carries no alpha.
    bool changed = PrefEditor::storeIfChanged(
        store, QStringLiteral("project_back_color"),
        PrefEditor::storedColor(backgroundColor->currentColor(), QColor(Qt::white)).name());
    // The |= operator evaluates its right side even when changed is already true, so later
    // settings are still stored; a short-circuit || would skip them.
    changed |= saveStrokesMode(store, exportStrokesMode->currentIndex());
    changed |= PrefEditor::storeIfChanged(store, QStringLiteral("export_reduce_details"),
                                          expDetails->value());
    changed |= PrefEditor::storeIfChanged(store, QStringLiteral("export_reduce_error"),
                                          expError->value());
    changed |= PrefEditor::storeIfChanged(store, QStringLiteral("optimization_on"),
                                          checkOptimization->isChecked());
    return changed;
}

void PrefProject::saveStrokesMode(int mode)
{
    ProjectUiStore store;
    saveStrokesMode(store, mode);
}

// The number is taken from expParam, so mode has to be the one whose number the field shows. With
// mode 1 and 8 in the field, lines_on_mm becomes 8 and export_strokes_mode 1, while zigzag_on_mm
// keeps its value. A mode outside 0 to 2 writes nothing and gives false.
bool PrefProject::saveStrokesMode(QSettings &store, int mode)
{
    bool changed = false;
    switch (mode) {
    case 0:
        changed |= PrefEditor::storeIfChanged(store, QStringLiteral("export_strokes_mode"), 0);
        break;
    case 1:
        changed |= PrefEditor::storeIfChanged(store, QStringLiteral("lines_on_mm"),
                                              expParam->value());
        changed |= PrefEditor::storeIfChanged(store, QStringLiteral("export_strokes_mode"), 1);
        break;
    case 2:
        changed |= PrefEditor::storeIfChanged(store, QStringLiteral("zigzag_on_mm"),
                                              expParam->value());
        changed |= PrefEditor::storeIfChanged(store, QStringLiteral("export_strokes_mode"), 2);
        break;
    default:
        break;
    }
    return changed;
}
