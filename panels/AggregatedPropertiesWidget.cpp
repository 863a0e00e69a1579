/*
 * Shows the properties of the selected templates, one property group at a time. PropertiesWidget
 * gathers the property ids found in the selection into its combo; showGroup then builds a new
 * AggregatedPropertiesWidget for the chosen id and puts it at index 1 of the stack, where index 0
 * is the empty page. That page lets a vPropertiesController create the controls and wraps each one
 * in a row inside its scroll area. PropertiesWidget works on the group handed to
 * _selection_group_changed, while the page's own slots ask the canvas for its selection.
 */
#include "panels/AggregatedPropertiesWidget.h"

#include "canvas/vGLWidget.h"
#include "model/ClassIds.h"
#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"
#include "panels/PropertyCaptions.h"
#include "panels/TemplateControlWidget.h"
#include "panels/vPropertiesController.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>

namespace {

// The canvas's selection as a group; null without a canvas (a page in a window of its own).
vxGraphics canvasSelection()
{
    vGLWidget *canvas = vEnvironment::instance()->glWidget();
    return canvas ? canvas->selectionGroup(false) : vxGraphics();
}

// Descends into subgroups by recursion. The set drops ids that several templates share and yields
// them in ascending order, which becomes the order of the combo. A group already in seen is
// skipped, so one reached twice is read once and a cycle of groups can't recurse forever.
void collectIds(const vxGraphics &group, std::set<uint> &ids, QSet<const GraphicsData *> &seen)
{
    const GraphicsGroupData *g = groupOf(group);
    if (!g || seen.contains(g))
        return;
    seen.insert(g);
    for (const vxGraphics &child : g->childList()) {
        const quint32 classId = child ? child->classId() : 0u;
        // All bits of the family mask must match, since another class id may share some of them.
        // The group bit is tried only on objects that are not templates.
        if ((classId & ClassIds::TemplateFamily) == ClassIds::TemplateFamily) {
            for (int id : child.as<GraphicsBaseData>()->propertyIds())
                ids.insert(uint(id));
        } else if (classId & 0x100u) {
            collectIds(child, ids, seen);
        }
    }
}

// True for six ids: 0x2010000, 0x2020000 and so on up to 0x2060000. 0x2010001 is in the range but
// has low bits set; 0x2070000 has none but lies above the range.
bool isPagedGroup(uint id)
{
    return id >= 0x2010000u && id <= 0x2060000u && (id & 0xFFFFu) == 0;
}

} // namespace

AggregatedPropertiesWidget::AggregatedPropertiesWidget(const vxGraphics &group, int code,
                                                       QWidget *parent)
    : QWidget(parent), code(code), group(group)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AggPropertiesWidget"));
    resize(252, 289);
    setWindowOpacity(1);
    setAutoFillBackground(true);
    setStyleSheet(QString());
    setWindowTitle(QString());
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    scrollGroup = new QScrollArea(this);
    scrollGroup->setObjectName(QStringLiteral("scrollGroup"));
    scrollGroup->setAutoFillBackground(true);
    scrollGroup->setFrameShape(QFrame::NoFrame);
    scrollGroup->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollGroup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollGroup->setWidgetResizable(true);
    // A placeholder until buildGroup puts the real page in; the scroll area deletes the widget it
    // holds when it is given another.
    auto *contents = new QWidget();
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setAutoFillBackground(true);
    scrollGroup->setWidget(contents);
    layout->addWidget(scrollGroup);
    buildGroup(code, group);
}

// Builds the rows in a container that is not on show yet and swaps it in at the end. The
// parameters hide the members of the same names, which stay unchanged here, so a caller that wants
// the member group to follow sets it first, as _selection_changed does.
void AggregatedPropertiesWidget::buildGroup(int code, const vxGraphics &group)
{
    auto *container = new QWidget();
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(2, 2, 2, 2);
    QMultiMap<QWidget *, TGraphicsBase> objectsByControl;
    controls.clear();
    {
        vPropertiesController controller;
        controller.buildWidgets(group, uint(code), container, controls, objectsByControl);
    }
    // Each control moves from the container into its row; while the container's layout holds
    // rows, every such move makes the layout look for the control among all of them. The rows
    // join the layout once every control is in its row.
    QVector<TemplateControlWidget *> rows;
    rows.reserve(controls.size());
    for (QWidget *control : qAsConst(controls)) {
        // Several objects may be filed under one control; the row gets them all. It also takes
        // over the control's size limits, so the layout can't stretch it further than the control
        // allows.
        auto *row = new TemplateControlWidget(objectsByControl.values(control), container);
        row->horizontalLayout->addWidget(control);
        row->setMinimumSize(control->minimumSize());
        row->setMaximumSize(control->maximumSize());
        rows.append(row);
    }
    for (TemplateControlWidget *row : qAsConst(rows))
        layout->addWidget(row);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Every new widget queues a request to be polished. Showing the page polishes them all
    // anyway, but while those requests wait, each layout request the rows make as they are laid
    // out makes Qt walk the whole queue to merge it: thousands of walks over thousands of
    // events on a page of a thousand rows. Polishing them now empties the queue of them in one
    // walk; the requests of other widgets are only answered earlier than the event loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
    // This deletes the previous page with its rows and controls, so a pointer to an old control
    // must not be used afterwards.
    scrollGroup->setWidget(container);
}

void AggregatedPropertiesWidget::_selection_changed()
{
    const vxGraphics selection = canvasSelection();
    group = selection;
    auto *empty = new QWidget(this);
    // The old page and its controls are deleted here, which leaves dangling pointers in the list
    // until it is cleared. The blank widget stays when nothing is selected; otherwise buildGroup
    // replaces it.
    scrollGroup->setWidget(empty);
    controls.clear();
    const GraphicsGroupData *g = groupOf(selection);
    if (g && g->childCount() > 0)
        buildGroup(code, selection);
}

void AggregatedPropertiesWidget::refreshProperties()
{
    const vxGraphics selection = canvasSelection();
    // Without a canvas there is no selection to show; the page stays as it is.
    if (!selection)
        return;
    // No blank widget goes in first, so the old rows stay until the new container takes their
    // place.
    buildGroup(code, selection);
}

PropertiesWidget::PropertiesWidget(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PropertiesWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    headerPanel = new QWidget(this);
    headerPanel->setObjectName(QStringLiteral("headerPanel"));
    auto *header = new QHBoxLayout(headerPanel);
    header->setContentsMargins(2, 2, 2, 2);
    propertiesCombo = new QComboBox(headerPanel);
    propertiesCombo->setObjectName(QStringLiteral("propertiesCombo"));
    header->addWidget(propertiesCombo, 1);
    toolButton = new QToolButton(headerPanel);
    toolButton->setObjectName(QStringLiteral("toolButton"));
    toolButton->setText(QStringLiteral("..."));
    toolButton->setToolTip(tr("Refresh"));
    header->addWidget(toolButton);
    layout->addWidget(headerPanel);
    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // Index 0 stays the empty page; index 1 starts as a plain widget that showGroup later
    // replaces.
    stackedWidget->addWidget(new QWidget(stackedWidget));
    stackedWidget->addWidget(new QWidget(stackedWidget));
    layout->addWidget(stackedWidget, 1);
    // Connects the on_<object>_<signal> slots by object name, so the children must exist and carry
    // their names by now. Renaming a child or a slot breaks the connection without a compile
    // error.
    QMetaObject::connectSlotsByName(this);
}

AggregatedPropertiesWidget *PropertiesWidget::groupPage() const
{
    // Page 1 may still hold an earlier kind's page while the empty page shows, so its presence
    // alone proves nothing.
    if (stackedWidget->currentIndex() != 1)
        return nullptr;
    return qobject_cast<AggregatedPropertiesWidget *>(stackedWidget->widget(1));
}

void PropertiesWidget::on_propertiesCombo_currentIndexChanged(int index)
{
    // Clearing the combo reports index -1.
    if (index < 0)
        return;
    const uint id = propertiesCombo->itemData(index, Qt::UserRole).toUInt();
    if (id == current)
        return;
    showGroup(id);
    emit vEnvironment::instance()->clearPreviewSelection();
}

void PropertiesWidget::_selection_group_changed(TGraphicsGroup selection)
{
    group = selection;
    if (!selection) {
        stackedWidget->setCurrentIndex(0);
        return;
    }
    const GraphicsGroupData *g = groupOf(selection);
    // Only a template directly in the group counts. One inside a subgroup takes the general path,
    // where collectIds descends to it.
    if (g && g->childCount() == 1) {
        const vxGraphics &only = g->childAt(0);
        const quint32 classId = only ? only->classId() : 0u;
        if ((classId & ClassIds::TemplateFamily) == ClassIds::TemplateFamily) {
            headerPanel->hide();
            return;
        }
    }
    fillPropertiesCombo();
    headerPanel->show();
}

void PropertiesWidget::fillPropertiesCombo()
{
    propertiesCombo->clear();
    stackedWidget->setCurrentIndex(0);
    std::set<uint> ids;
    QSet<const GraphicsData *> seen;
    collectIds(group, ids, seen);
    // Returning before the stack is disabled leaves it usable, and current keeps its id, so that
    // kind opens again once a selection contains it.
    if (ids.empty())
        return;
    stackedWidget->setEnabled(false);
    // With ids 0x2010000 and 0x2030000 and current at 0x2030000, selected becomes 1. Setting that
    // index emits the change signal, but the slot sees the id it already has and returns, so the
    // page is built once, by the call below. If current is not among the ids, the lowest id is
    // chosen.
    int selected = 0;
    {
        const QSignalBlocker blocker(propertiesCombo);
        for (uint id : ids) {
            if (id == current)
                selected = propertiesCombo->count();
            propertiesCombo->addItem(propertyTitle(id), id);
        }
    }
    propertiesCombo->setCurrentIndex(selected);
    stackedWidget->setEnabled(true);
    const uint id = propertiesCombo->itemData(selected, Qt::UserRole).toUInt();
    current = id;
    showGroup(id);
}

void PropertiesWidget::showGroup(uint id)
{
    current = id;
    stackedWidget->setCurrentIndex(0);
    if (!isPagedGroup(id))
        return;
    auto *page = new AggregatedPropertiesWidget(group, int(id), this);
    QWidget *previous = stackedWidget->widget(1);
    // The new page pushes the previous one to index 2. Removing a widget from the stack does not
    // delete it, hence the explicit delete.
    stackedWidget->insertWidget(1, page);
    stackedWidget->setCurrentIndex(1);
    if (previous) {
        stackedWidget->removeWidget(previous);
        delete previous;
    }
}

void PropertiesWidget::_line_control_editing_finished(LineControl *)
{
    emit vEnvironment::instance()->startRender();
}

void PropertiesWidget::_line_control_editing_started(LineControl *)
{
    emit vEnvironment::instance()->breakRender();
}

void PropertiesWidget::on_toolButton_clicked()
{
    // Collects the ids of the stored group again and rebuilds the page, keeping the chosen kind if
    // it is still there.
    _selection_group_changed(group);
}
