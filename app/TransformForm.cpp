/*
 * Builds the transform panel in code and keeps its two groups enabled according to how many
 * objects are selected. The constructor creates the widgets, then subscribes to the hub's
 * selection signal, connects the named slot and runs the selection handler once. From then on each
 * selection change makes the handler fetch the canvas, count the selected children and switch the
 * groups. The edits are not filled from the selection here; their values change by typing or
 * through the relative box.
 */
#include "app/TransformForm.h"

#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The parent owns the edit. Its name is how code without a pointer can find it, as the width,
// height and move edits are not kept in fields. Values are held to two decimals and clamped to the
// range, so setValue(250000) gives 100000.
QDoubleSpinBox *valueEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QDoubleSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(-100000.0, 100000.0);
    edit->setDecimals(2);
    return edit;
}

QToolButton *alignButton(const QString &name, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(tip);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TransformForm::TransformForm(vCanvasLink *canvas, QWidget *parent) : QWidget(parent), canvas(canvas)
{
    setObjectName(QStringLiteral("TransformForm"));

    alignGroup = new QGroupBox(tr("Align"), this);
    alignGroup->setObjectName(QStringLiteral("alignGroup"));
    auto *alignRow = new QHBoxLayout(alignGroup);
    // The texts are marked for the translation tools here and translated by tr() in the loop,
    // since the table itself holds plain literals.
    const std::pair<const char *, const char *> aligns[] = {
        {"alignLeft", QT_TR_NOOP("Left")},      {"alignHCenter", QT_TR_NOOP("Centre")},
        {"alignRight", QT_TR_NOOP("Right")},    {"alignTop", QT_TR_NOOP("Top")},
        {"alignVCenter", QT_TR_NOOP("Middle")}, {"alignBottom", QT_TR_NOOP("Bottom")},
    };
    for (const auto &a : aligns)
        alignRow->addWidget(alignButton(QLatin1String(a.first), tr(a.second), alignGroup));

    positionGroup = new QGroupBox(tr("Position"), this);
    positionGroup->setObjectName(QStringLiteral("positionGroup"));
    auto *grid = new QGridLayout(positionGroup);
    coordX = valueEdit(QStringLiteral("coordX"), positionGroup);
    coordY = valueEdit(QStringLiteral("coordY"), positionGroup);
    QDoubleSpinBox *coordW = valueEdit(QStringLiteral("coordW"), positionGroup);
    QDoubleSpinBox *coordH = valueEdit(QStringLiteral("coordH"), positionGroup);
    QDoubleSpinBox *deltaX = valueEdit(QStringLiteral("deltaX"), positionGroup);
    QDoubleSpinBox *deltaY = valueEdit(QStringLiteral("deltaY"), positionGroup);
    relativeBox = new QCheckBox(tr("Relative"), positionGroup);
    relativeBox->setObjectName(QStringLiteral("relativeBox"));
    auto *anchorBox = new QComboBox(positionGroup);
    anchorBox->setObjectName(QStringLiteral("anchorBox"));
    anchorBox->addItems({tr("Top left"), tr("Top"), tr("Top right"), tr("Left"), tr("Centre"),
                         tr("Right"), tr("Bottom left"), tr("Bottom"), tr("Bottom right")});
    // The nine entries run row by row through a 3 by 3 grid, so index 4 (row 1, column 1, or 1 * 3
    // + 1) is the centre. Reordering the entries would change what this index selects.
    anchorBox->setCurrentIndex(4);
    auto *metricsBox = new QComboBox(positionGroup);
    metricsBox->setObjectName(QStringLiteral("metricsBox"));
    metricsBox->addItems({tr("px"), tr("mm"), tr("inch")});
    int row = 0;
    const std::pair<const char *, QWidget *> rows[] = {
        {QT_TR_NOOP("X:"), coordX},         {QT_TR_NOOP("Y:"), coordY},
        {QT_TR_NOOP("W:"), coordW},         {QT_TR_NOOP("H:"), coordH},
        {QT_TR_NOOP("Move X:"), deltaX},    {QT_TR_NOOP("Move Y:"), deltaY},
        {QT_TR_NOOP("Anchor:"), anchorBox}, {QT_TR_NOOP("Units:"), metricsBox},
    };
    for (const auto &r : rows) {
        auto *label = new QLabel(tr(r.first), positionGroup);
        label->setBuddy(r.second);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        grid->addWidget(r.second, row, 1);
        ++row;
    }
    // After the loop, row is one past the last labelled line: the eight entries fill rows 0 to 7,
    // and the box goes in row 8 under the edits.
    grid->addWidget(relativeBox, row, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(alignGroup);
    layout->addWidget(positionGroup);
    layout->addStretch(1);

    connect(vEnvironment::instance(), &vEnvironment::selectionChanged, this,
            &TransformForm::_selection_changed);
    // Connects on_relativeBox_toggled by matching its name to the child's object name, so the
    // children must exist and be named before this call. Renaming either one alone silently drops
    // the connection.
    QMetaObject::connectSlotsByName(this);
    // The signal reports later changes, so the groups are set here for the selection that already
    // exists.
    _selection_changed();
}

vCanvasLink *TransformForm::link() const
{
    // The hub is asked again on every call, so a canvas registered after construction is picked
    // up. The result can be null.
    return canvas ? canvas : vEnvironment::instance()->canvasLink();
}

void TransformForm::_selection_changed()
{
    // The count stays 0 without a canvas, with a null selection or when the selection holds no
    // group data, and both groups are then disabled. One child enables the position group alone;
    // two enable both.
    int count = 0;
    if (vCanvasLink *view = link()) {
        const vxGraphics selection = view->selectionGroup(false);
        if (const GraphicsGroupData *group =
                selection ? selection.as<GraphicsGroupData>() : nullptr)
            count = group->childList().size();
    }
    positionGroup->setEnabled(count >= 1);
    alignGroup->setEnabled(count >= 2);
}

void TransformForm::on_relativeBox_toggled(bool checked)
{
    // Unchecking leaves the typed coordinates as they stand.
    if (!checked)
        return;
    coordX->setValue(0.0);
    coordY->setValue(0.0);
}
