/*
 * Builds a small editing area and shows it while a wrinkle curve is held. A curve pick from the
 * hub is checked against its parent mesh and, if it is one of that mesh's wrinkles, becomes the
 * held curve; a selection change drops it. Both paths end in refreshControls, which derives what
 * is shown from the held curve alone.
 */
#include "panels/WrincklesWidget.h"

#include "meshes/FreeMeshData.h"
#include "model/GraphicsBaseData.h"
#include "model/vEnvironment.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Compared with the class id as a whole, not as a bit mask, so related mesh classes do not match.
constexpr quint32 FreeMeshType = 0x1004101u;

QSlider *wrinkleSlider(const QString &name, QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(0, 100);
    return slider;
}

} // namespace

WrincklesWidget::WrincklesWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WrincklesWidget"));
    auto *hint = new QLabel(tr("Pick a wrinkle curve of a form"), this);
    hint->setObjectName(QStringLiteral("hintLabel"));
    editArea = new QFrame(this);
    editArea->setObjectName(QStringLiteral("editArea"));
    auto *sideBox = new QComboBox(editArea);
    sideBox->setObjectName(QStringLiteral("sideBox"));
    sideBox->addItems({tr("Side A"), tr("Side B")});
    auto *switchOn = new QToolButton(editArea);
    switchOn->setObjectName(QStringLiteral("switchOn"));
    switchOn->setText(tr("On"));
    switchOn->setCheckable(true);
    auto *tailLabel = new QLabel(tr("Tail:"), editArea);
    tailLabel->setObjectName(QStringLiteral("tailLabel"));
    QSlider *tailSlider = wrinkleSlider(QStringLiteral("tailSlider"), editArea);
    auto *bendLabel = new QLabel(tr("Bend:"), editArea);
    bendLabel->setObjectName(QStringLiteral("bendLabel"));
    QSlider *bendSlider = wrinkleSlider(QStringLiteral("bendSlider"), editArea);
    auto *grid = new QGridLayout(editArea);
    grid->addWidget(sideBox, 0, 0);
    grid->addWidget(switchOn, 0, 1);
    grid->addWidget(tailLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(tailSlider, 1, 1);
    grid->addWidget(bendLabel, 2, 0, Qt::AlignRight);
    grid->addWidget(bendSlider, 2, 1);
    // The list lets refreshControls switch these widgets together. It does not own them; editArea
    // does, as their Qt parent.
    controls = {sideBox, switchOn, tailLabel, tailSlider, bendLabel, bendSlider};
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(editArea);
    layout->addStretch(1);

    vEnvironment *hub = vEnvironment::instance();
    connect(hub, &vEnvironment::curveSelected, this, &WrincklesWidget::_curve_selected);
    connect(hub, &vEnvironment::selectionChanged, this, &WrincklesWidget::_selection_changed);
    // No curve is held yet, so this first call hides the editing area and leaves the hint alone in
    // the panel.
    refreshControls();
}

void WrincklesWidget::_curve_selected(TGraphicsBase curve)
{
    // An empty pick changes nothing; dropping the curve is left to _selection_changed.
    if (!curve)
        return;
    const vxGraphics parent = curve.as<GraphicsBaseData>()->parent();
    if (!parent || parent->classId() != FreeMeshType)
        return;
    // Stored before the wrinkle test, so mesh() names the form of a picked curve even when that
    // curve is no wrinkle.
    form = parent;
    const FreeMeshData *mesh = FreeMeshData::fromHandle(parent);
    if (mesh && mesh->wrinkles.contains(curve)) {
        wrinkle = curve;
        refreshControls();
    }
}

void WrincklesWidget::_selection_changed()
{
    // The form handle is kept on purpose of access through mesh(); just the curve is let go.
    wrinkle = vxGraphics();
    refreshControls();
}

void WrincklesWidget::refreshControls()
{
    const bool held = bool(wrinkle);
    editArea->setVisible(held);
    for (QWidget *control : qAsConst(controls))
        control->setEnabled(held);
}
