#include "panels/LayersWidget.h"

#include "canvas/vGLWidget.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/vEnvironment.h"
#include "panels/LayerListTree.h"
#include "panels/ListWidget.h"
#include "panels/TemplatesList.h"
#include "qmlbridge/ObjectRegistry.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesGroupData.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

using namespace LayerListTree;

LayersWidget::LayersWidget(vGLWidget *glWidget, QWidget *parent)
    : QWidget(parent), canvas(glWidget)
{
    setObjectName(QStringLiteral("LayersWidget"));
    setContextMenuPolicy(Qt::CustomContextMenu);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listWidget = new ListWidget(scroll->viewport());
    listWidget->setObjectName(QStringLiteral("list"));
    scroll->setWidget(listWidget);
    column->addWidget(scroll, 1);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("buttonBar"));
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(2);
    auto makeButton = [&](QPushButton *&button, const char *name, const QString &text,
                          const QString &tip) {
        button = new QPushButton(text, bar);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(tip);
        button->setEnabled(false);
        buttons->addWidget(button);
    };
    makeButton(createSection, "createSection", tr("Layer"), tr("New section layer"));
    makeButton(createTemplate, "createTemplate", tr("Template"), tr("New strokes template"));
    makeButton(removeObject, "removeObject", tr("Remove"), tr("Remove the selection"));
    makeButton(sendToBack, "sendToBack", tr("Back"), tr("Send to back"));
    makeButton(oneDown, "oneDown", tr("Down"), tr("Move down"));
    makeButton(oneUp, "oneUp", tr("Up"), tr("Move up"));
    makeButton(sendToFront, "sendToFront", tr("Front"), tr("Send to front"));
    makeButton(transparentMaskButton, "transparentMaskButton", tr("Mask"),
               tr("Transparent mask"));
    transparentMaskButton->setCheckable(true);
    buttons->addStretch(1);
    column->addWidget(bar);

    QMetaObject::connectSlotsByName(this);
    connect(vEnvironment::instance(), &vEnvironment::selectionChanged, this,
            &LayersWidget::_selection_changed);
    // A move or a new template changes what the buttons may do with the same selection.
    connect(vEnvironment::instance(), &vEnvironment::commandExecuted, this,
            &LayersWidget::_validate_controls);
    connect(listWidget, &ListWidget::attachInfoChanged, this, &LayersWidget::attachInfoChanged);
}

LayersWidget::~LayersWidget()
{
    if (popup)
        delete popup.data();
}

vCanvasLink *LayersWidget::link() const
{
    if (canvas)
        return canvas.data();
    return vEnvironment::instance()->canvasLink();
}

void LayersWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int width = scroll->viewport()->width();
    if (listWidget->width() != width)
        listWidget->resize(qMax(width, listWidget->sizeHint().width()), listWidget->height());
}

void LayersWidget::_selection_changed()
{
    int y = 0;
    if (listWidget->scrollToSelection(&y))
        scroll->ensureVisible(0, y, 50, 50);
    listWidget->_update_list();
    _validate_controls();
}

void LayersWidget::_template_selected(uint tmpl_type)
{
    if (popup) {
        popup->hide();
        popup->deleteLater();
        popup = nullptr;
    }
    Q_UNUSED(tmpl_type);
}

void LayersWidget::_validate_controls()
{
    for (QPushButton *b : {createSection, createTemplate, removeObject, sendToBack, oneDown, oneUp,
                           sendToFront, transparentMaskButton})
        b->setEnabled(false);
    vCanvasLink *canvasLink = link();
    if (!canvasLink)
        return;
    const vxGraphics group = canvasLink->selectionGroup(false);
    const int count = childObjectCount(group);
    if (count == 0)
        return;
    removeObject->setEnabled(true);
    QSet<GraphicsData *> distinct;
    vxGraphics o;
    for (int i = 0; i < count && distinct.size() < 2; ++i) {
        const vxGraphics child = childObjectAt(group, i);
        if (child && !distinct.contains(child.data())) {
            distinct.insert(child.data());
            o = child;
        }
    }
    if (distinct.size() != 1)
        return;
    const vxGraphics p = parentOf(o);
    if (!p)
        removeObject->setEnabled(false);

    if (isStrokesGroup(o)) {
        if (const StrokesGroupData *g = StrokesGroupData::fromHandle(o)) {
            transparentMaskButton->setEnabled(true);
            transparentMaskButton->setChecked(g->is_transparent);
        }
    } else if (isSection(o)) {
        transparentMaskButton->setEnabled(true);
        transparentMaskButton->setChecked(LrSectionData::isTransparent(o));
        vxGraphics picture;
        createSection->setEnabled(LrSectionData::sourcePict(o, picture, true) && picture);
    }

    if (p) {
        const GraphicsBaseData *pb = base(p);
        const int k = pb ? pb->indexOf(o) : -1;
        const int n = childObjectCount(p);
        sendToBack->setEnabled(k > 0);
        oneDown->setEnabled(k > 0);
        oneUp->setEnabled(k >= 0 && k < n - 1);
        sendToFront->setEnabled(k >= 0 && k < n - 1);
        if (isFreeMesh(o) || isTemplate(o)) {
            createSection->setEnabled(false);
            createTemplate->setEnabled(true);
        }
    }
}

void LayersWidget::on_createSection_clicked()
{
    emit vEnvironment::instance()->requestCreateSection();
}

QRect LayersWidget::chooserRect(const QPoint &topLeft, const QRect &available)
{
    QRect r(topLeft, QSize(300, 300));
    if (available.contains(r))
        return r;
    if (r.left() < available.left() + 10)
        r.moveLeft(available.left() + 10);
    else if (r.right() > available.right() - 10)
        r.moveRight(available.right() - 10);
    if (r.bottom() > available.bottom() - 10)
        r.moveBottom(available.bottom() - 10);
    else if (r.top() < available.top() + 10)
        r.moveTop(available.top() + 10);
    return r;
}

void LayersWidget::on_createTemplate_clicked()
{
    if (popup) {
        popup->hide();
        popup->deleteLater();
    }
    const QPoint corner = createTemplate->mapToGlobal(QPoint(0, 0));
    QScreen *screen = QGuiApplication::screenAt(corner);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(corner, QSize(300, 300));

    auto *window = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint |
                                            Qt::NoDropShadowWindowHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto *box = new QVBoxLayout(window);
    box->setContentsMargins(2, 2, 2, 2);
    auto *chooser = new TemplatesList(window);
    box->addWidget(chooser);
    connect(chooser, &TemplatesList::templateSelected, this, &LayersWidget::_template_selected);
    connect(chooser, &TemplatesList::templatesCanceled, window, &QObject::deleteLater);
    popup = window;
    window->setGeometry(chooserRect(corner, area));
    window->show();
    window->activateWindow();
}

void LayersWidget::on_removeObject_clicked()
{
    requestRemoveSelected();
}

void LayersWidget::on_sendToBack_clicked() {}

void LayersWidget::on_oneDown_clicked() {}

void LayersWidget::on_oneUp_clicked() {}

void LayersWidget::on_sendToFront_clicked() {}

void LayersWidget::on_transparentMaskButton_clicked(bool checked)
{
    vCanvasLink *canvasLink = link();
    if (!canvasLink || !canvasLink->hasSingleSelection())
        return;
    const vxGraphics o = canvasLink->firstSelected();
    if (isStrokesGroup(o)) {
        StrokesGroupData *g = StrokesGroupData::fromHandle(o);
        if (g && g->is_transparent != checked) {
            DocumentGuard::Hold hold(DocumentGuard::Edit);
            g->is_transparent = checked;
            g->maskDirty = true;
            g->maskOverlayStale = true;
            g->invalidate(Invalidation::ContinuityLevel);
        }
    } else if (isSection(o)) {
        // Flags every strokes group of the section for a full render.
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        LrSectionData::setTransparent(o, checked);
    }
    if (canvas)
        canvas->setModified(true);
    vEnvironment *hub = vEnvironment::instance();
    emit hub->updateWorkspace();
    emit hub->updateUIRequest();
    emit hub->startRender();
}

void LayersWidget::on_LayersWidget_customContextMenuRequested(QPoint pos)
{
    // The receivers run before the emit returns (the main window's menu runs modally): the
    // event lives until then and no longer.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, mapToGlobal(pos));
    emit vEnvironment::instance()->contextMenuRequested(this, &event);
}
