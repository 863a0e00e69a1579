#include "panels/ListRowWidget.h"

#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentGuard.h"
#include "model/ImageResources.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "panels/LayerListTree.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QStyle>
#include <QVector>

#include <mutex>

// Outside any namespace, as Qt's resource initialisers must be called.
static void initLayerWidgetResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Q_INIT_RESOURCE(layerwidgets);
        Q_INIT_RESOURCE(forms);
    });
    initImageResources();
}

using namespace LayerListTree;

namespace {

// The row's pictures, read once: a list of a thousand rows would otherwise decode the same
// files a thousand times. QIcon copies share their data.
struct RowIcons
{
    QIcon expand, linkMask, move, visible, locked;
    QIcon pages[3];

    static QIcon twoState(const QString &off, const QString &on)
    {
        QIcon icon;
        icon.addFile(off, QSize(), QIcon::Normal, QIcon::Off);
        if (!on.isEmpty())
            icon.addFile(on, QSize(), QIcon::Normal, QIcon::On);
        return icon;
    }
    static const RowIcons &get()
    {
        static const RowIcons icons = [] {
            RowIcons i;
            i.expand = twoState(QStringLiteral(":/images/resources/arrow_right.png"),
                                QStringLiteral(":/images/resources/arrow_down.png"));
            i.linkMask = twoState(QStringLiteral(":/images/resources/pro_a_mask_rel.png"), {});
            i.move = twoState(QStringLiteral(":/images/resources/arrow_move.png"),
                              QStringLiteral(":/images/resources/arrow_move_dsbl.png"));
            i.visible = twoState(QStringLiteral(":/images/eye.png"),
                                 QStringLiteral(":/images/eye_off.png"));
            i.locked = twoState(QStringLiteral(":/images/lock_open.png"),
                                QStringLiteral(":/images/lock.png"));
            i.pages[0] = QIcon(QStringLiteral(":/images/resources/tmpl_page_o.png"));
            i.pages[1] = QIcon(QStringLiteral(":/images/resources/tmpl_page_a.png"));
            i.pages[2] = QIcon(QStringLiteral(":/images/resources/tmpl_page_b.png"));
            return i;
        }();
        return icons;
    }
};

// The row toggles write without an undo entry, but the document has changed all the same: the
// close of the window must still ask to save it.
void markDocumentModified()
{
    if (vGLWidget *canvas = vEnvironment::instance()->glWidget())
        canvas->setModified(true);
}

} // namespace

ListRowWidget::ListRowWidget(const vxGraphics &object, QWidget *parent)
    : QFrame(parent), rowObject(object)
{
    initLayerWidgetResources();
    // rowSelected carries the modifiers through queued connections and signal spies as well.
    static const int modifiersType = qRegisterMetaType<Qt::KeyboardModifiers>();
    Q_UNUSED(modifiersType);
    // The row's colours go on before its widgets exist: set afterwards, the sheet would style
    // every button that carries a sheet of its own once more.
    applyRowSheet(object && object->selected);
    setupUi(this);
    // Captions come from files: "<b>" or "<img src=...>" in one must show as typed, never as HTML.
    label->setTextFormat(Qt::PlainText);
    // A long caption is elided to the label's width instead of widening the row.
    label->setMinimumWidth(1);
    const RowIcons &icons = RowIcons::get();
    expandButton->setIcon(icons.expand);
    linkMaskButton->setIcon(icons.linkMask);
    tmplPage->setIcon(icons.pages[1]);
    moveButton->setIcon(icons.move);
    visibleButton->setIcon(icons.visible);
    lockedButton->setIcon(icons.locked);
    for (int i = 0; i < 3; ++i)
        pageIcons[i] = icons.pages[i];

    vEnvironment *hub = vEnvironment::instance();
    connect(hub, &vEnvironment::objectSelectionChanged, this,
            &ListRowWidget::_object_selection_changed);
    connect(hub, &vEnvironment::updateUIRequest, this, &ListRowWidget::updateStyle);
    setObjectName(QStringLiteral("ListRow"));
    updateStyle();
    label->installEventFilter(this);
    edit->installEventFilter(this);
    edit->hide();
}

ListRowWidget::~ListRowWidget() = default;

void ListRowWidget::setLevel(int level)
{
    if (level == rowLevel)
        return;
    rowLevel = level;
    indentSpacer->changeSize(level * 20, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    indentSpacer->invalidate();
    horizontalLayout->invalidate();
}

void ListRowWidget::clearPixmaps()
{
    previewPixmap = QPixmap();
    maskPixmap = QPixmap();
}

void ListRowWidget::detach()
{
    disconnect(vEnvironment::instance(), nullptr, this, nullptr);
    rowObject.reset();
}

bool ListRowWidget::isParentVisible(const vxGraphics &object)
{
    return forEachAncestor(object, [](const vxGraphics &p) { return bool(p->visible); });
}

bool ListRowWidget::isParentLocked(const vxGraphics &object)
{
    return !forEachAncestor(object, [](const vxGraphics &p) { return !p->isLocked(); });
}

void ListRowWidget::setLockedTree(const vxGraphics &object, bool locked)
{
    // Iterative, and each object once: nestings from files may be deep or hold themselves.
    QVector<vxGraphics> pending{object};
    QSet<GraphicsData *> seen;
    while (!pending.isEmpty()) {
        const vxGraphics o = pending.takeLast();
        if (!(isSection(o) || isStrokesGroup(o) || isTemplate(o)) || seen.contains(o.data()))
            continue;
        seen.insert(o.data());
        o->locked = locked;
        o->markChanged();
        // Pushed last to first so that the children are taken in order.
        for (int i = childObjectCount(o) - 1; i >= 0; --i)
            pending.append(childObjectAt(o, i));
    }
}

void ListRowWidget::updateStyle()
{
    if (!rowObject)
        return;
    GraphicsData *o = rowObject.data();
    const vxGraphics p = layerParentOf(rowObject);

    visibleButton->setEnabled(bool(p));
    lockedButton->setEnabled(bool(p));
    visibleButton->setChecked(!(o->visible && isParentVisible(rowObject)));
    const bool locked = o->isLocked();
    lockedButton->setChecked(locked || isParentLocked(rowObject));

    if (previewPixmap.isNull()) {
        vxGraphics picture;
        GraphicsBaseData *b = base(rowObject);
        // A damaged nesting (a loop, thousands of levels) would take the drawing down with it:
        // such a row shows the empty picture.
        if (b && isPreviewSafe(rowObject) &&
            b->previewImage(picture, previewLabel->size(), PaintContext()) && picture)
            previewPixmap = QPixmap::fromImage(PictData::image(picture));
        if (previewPixmap.isNull())
            previewPixmap = QPixmap(QStringLiteral(":/images/empty.png"))
                                .scaled(previewLabel->size(), Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation);
        previewLabel->setPixmap(previewPixmap);
    }

    StrokesGroupData *group = isStrokesGroup(rowObject) ? StrokesGroupData::fromHandle(rowObject)
                                                         : nullptr;
    moveButton->setVisible(group != nullptr);
    if (group)
        moveButton->setChecked(!group->enbl_move);

    if (group && !group->maskMap.isNull()) {
        if (maskPixmap.isNull()) {
            maskPixmap = QPixmap::fromImage(group->maskMap.scaled(
                maskLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            maskLabel->setPixmap(maskPixmap);
        }
        maskLabel->show();
        linkMaskButton->show();
        linkMaskButton->setChecked(group->joined_mask);
    } else {
        maskLabel->hide();
        linkMaskButton->hide();
    }

    const bool expandable = p && (isSection(rowObject) || isStrokesGroup(rowObject));
    expandButton->setVisible(expandable);
    if (expandable)
        expandButton->setChecked(o->expanded);

    if (const StrokesTemplateData *t =
            isTemplate(rowObject) ? StrokesTemplateData::fromHandle(rowObject) : nullptr) {
        const vxGraphics mesh = layerParentOf(rowObject);
        if (isFreeMesh(mesh) && FreeMeshData::gathersEnabled(mesh)) {
            const int page = qBound(0, int(t->page_b), 2);
            tmplPage->setIcon(pageIcons[page]);
            tmplPage->setEnabled(true);
            tmplPage->show();
        } else {
            tmplPage->setEnabled(false);
            tmplPage->setChecked(false);
            tmplPage->hide();
            tmplPage->setIcon(pageIcons[0]);
        }
    } else {
        tmplPage->hide();
    }

    applyStyleState(o->selected, o->expanded, locked);
    showCaption();
}

void ListRowWidget::applyStyleState(bool selected, bool expanded, bool locked)
{
    // Style sheets and a polish cost far more than the rest of the row: a rebuild after a
    // selection change touches only the rows whose state changed.
    if (shown.valid && shown.selected == selected && shown.expanded == expanded &&
        shown.locked == locked)
        return;
    if (!shown.valid || shown.selected != selected) {
        label->setStyleSheet(selected ? QStringLiteral("color: white;")
                                      : QStringLiteral("color: black;"));
        applyRowSheet(selected);
    }
    shown = {true, selected, expanded, locked};
    // No "visible" beside them: that is QWidget's own property, and writing it showed each new
    // row at once, polished and laid out on its own before the list placed it.
    setProperty("selected", selected);
    setProperty("expanded", expanded);
    setProperty("locked", locked);
    // A row not polished yet takes its properties into account when it is.
    if (testAttribute(Qt::WA_WState_Polished)) {
        style()->unpolish(this);
        style()->polish(this);
    }
    update();
}

void ListRowWidget::applyRowSheet(bool selected)
{
    const int sheet = selected ? 1 : 0;
    if (sheet == rowSheet)
        return;
    rowSheet = sheet;
    setStyleSheet(selected ? QStringLiteral("QFrame{background-color: #248ac9}")
                           : QStringLiteral("QFrame{background-color: 'white'}"));
}

void ListRowWidget::showCaption()
{
    QString text = rowObject->caption;
    if (text.isEmpty())
        text = defaultCaption(rowObject->classId());
    if (text.size() > maxShownCaption)
        text.truncate(maxShownCaption);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int width = qMax(label->width(), 1);
    if (text == shownCaption && width == captionWidth)
        return;
    shownCaption = text;
    captionWidth = width;
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, width));
}

void ListRowWidget::_object_rendered(uint) {}

void ListRowWidget::_object_selection_changed(uint id)
{
    if (rowObject && id == rowObject->ensureObjectId())
        updateStyle();
}

void ListRowWidget::_invert_expanded()
{
    if (!rowObject)
        return;
    rowObject->expanded = !rowObject->expanded;
    emit vEnvironment::instance()->modelChanged();
}

void ListRowWidget::on_expandButton_clicked()
{
    _invert_expanded();
}

void ListRowWidget::on_visibleButton_clicked(bool checked)
{
    if (!rowObject)
        return;
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        rowObject->visible = !checked;
        rowObject->markChanged();
        if (rowObject->visible) {
            forEachAncestor(rowObject, [](const vxGraphics &p) {
                p->visible = true;
                p->markChanged();
                return true;
            });
        }
    }
    markDocumentModified();
    emit vEnvironment::instance()->updateWorkspace();
    emit vEnvironment::instance()->updateUIRequest();
}

void ListRowWidget::on_lockedButton_clicked(bool checked)
{
    if (!rowObject)
        return;
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        if (!checked) {
            forEachAncestor(rowObject, [](const vxGraphics &p) {
                p->locked = false;
                p->markChanged();
                return true;
            });
        }
        setLockedTree(rowObject, checked);
    }
    markDocumentModified();
    emit vEnvironment::instance()->updateWorkspace();
    emit vEnvironment::instance()->updateUIRequest();
}

void ListRowWidget::on_edit_editingFinished()
{
    // Escape ended the edit; the focus it then loses finishes the editing once more. An edit
    // left untouched writes nothing either: the field holds at most 32767 characters, and a
    // longer caption would come back cut.
    if (cancelled || !rowObject)
        return;
    if (edit->isModified()) {
        {
            // The render pass reads captions (progress texts, PostScript layer names).
            DocumentGuard::Hold hold(DocumentGuard::Read);
            rowObject->caption = edit->text();
            rowObject->markChanged();
        }
        edit->setModified(false);
        markDocumentModified();
        showCaption();
    }
    edit->hide();
    label->show();
}

void ListRowWidget::on_linkMaskButton_clicked(bool checked)
{
    StrokesGroupData *group = StrokesGroupData::fromHandle(rowObject);
    if (!group)
        return;
    {
        // Re-joining re-maps the raster mask the render thread reads.
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        group->setJoinedMask(checked);
    }
    markDocumentModified();
}

void ListRowWidget::on_tmplPage_clicked()
{
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(rowObject);
    if (!t)
        return;
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        t->page_b = (qBound(0, int(t->page_b), 2) + 1) % 3;
        t->baseDirty = true;
        t->markChanged();
    }
    markDocumentModified();
    emit vEnvironment::instance()->updateUIRequest();
}

void ListRowWidget::on_moveButton_clicked(bool checked)
{
    if (StrokesGroupData *group = StrokesGroupData::fromHandle(rowObject))
        group->enbl_move = !checked;
}

bool ListRowWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == label && event->type() == QEvent::MouseButtonDblClick && rowObject) {
        edit->setMinimumWidth(label->width());
        edit->show();
        label->hide();
        cancelled = false;
        edit->setText(rowObject->caption);
        edit->setModified(false);
        edit->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (watched == edit && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        cancelled = true;
        edit->hide();
        label->show();
        event->accept();
        return true;
    }
    if (watched == label && event->type() == QEvent::Resize && rowObject)
        showCaption();
    return QFrame::eventFilter(watched, event);
}

void ListRowWidget::mousePressEvent(QMouseEvent *event)
{
    pressed = true;
    moved = false;
    QFrame::mousePressEvent(event);
}

void ListRowWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = pressed && !moved;
    pressed = false;
    if (click)
        emit rowSelected(this, event->modifiers());
}

void ListRowWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    _invert_expanded();
}

void ListRowWidget::mouseMoveEvent(QMouseEvent *event)
{
    moved = true;
    QFrame::mouseMoveEvent(event);
}
