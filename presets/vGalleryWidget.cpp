#include "presets/vGalleryWidget.h"

#include "ui_vGalleryWidget.h"

#include "canvas/vGLWidget.h"
#include "model/GraphicsGroupData.h"
#include "model/AppLog.h"
#include "model/ImageResources.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"
#include "presets/NewGalleryFolderWidget.h"
#include "presets/StrokesGalleryData.h"
#include "project/TemplateCommands.h"
#include "qmlbridge/ObjectRegistry.h"

#include <QApplication>
#include <QIconEngine>
#include <QKeyEvent>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPainter>
#include <QSettings>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

constexpr quint32 StrokesGroupFamily = 0x01004100u;
const QString ItemSizeKey = QStringLiteral("gallery_item_size");
// The size slider's top in the form; a tall dock raises it.
constexpr int MaxItemSize = 255;

struct WidgetAskers
{
    vGalleryWidget::Confirm confirm;
    vGalleryWidget::Warn warn;
    vGalleryWidget::FolderNameAsker folderName;
};

WidgetAskers &widgetAskers()
{
    static WidgetAskers a;
    return a;
}

bool confirm(QWidget *parent, const QString &title, const QString &text)
{
    if (widgetAskers().confirm)
        return widgetAskers().confirm(parent, title, text);
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

void warn(QWidget *parent, const QString &title, const QString &text)
{
    if (widgetAskers().warn)
        widgetAskers().warn(parent, title, text);
    else
        QMessageBox::warning(parent, title, text);
}

bool askFolderName(QWidget *parent, QString &name)
{
    if (widgetAskers().folderName)
        return widgetAskers().folderName(parent, name);
    NewGalleryFolderWidget dialog(parent);
    if (!dialog.exec())
        return false;
    name = dialog.folderName();
    return true;
}

QSettings interfaceStore()
{
    return QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
}

StrokesGalleryData *galleryOf(const vxGraphics &g)
{
    return StrokesGalleryData::of(g);
}

// The preview on a white rounded card with a 20-pixel margin (in the preview's pixels), on
// transparent, at `cardSize`. The preview is filtered while drawn rather than scaled first, and
// the card is made in the pixmap's own format, so nothing is converted.
QPixmap framedIcon(const QImage &preview, const QSize &cardSize)
{
    const int w = preview.width();
    const int h = preview.height();
    QImage card(cardSize, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::transparent);
    if (w > 0 && h > 0) {
        QPainter painter(&card);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(double(cardSize.width()) / w, double(cardSize.height()) / h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(QPointF(2, 2), QPointF(w - 3, h - 3)), 25, 25,
                                Qt::AbsoluteSize);
        if (w > 41 && h > 41)
            painter.drawImage(QRectF(QPointF(20, 20), QPointF(w - 21, h - 21)), preview);
    }
    return QPixmap::fromImage(std::move(card));
}

// An item's icon: its preview framed when the list first draws it, at the size it is drawn, and
// kept for the next paint. A new dock shows a screenful of its items; framing every one of them
// up front touched tens of megabytes of cards the list never showed. The card is never larger
// than `largest` on its longer side (the biggest icon the list can show): drawn through a scale,
// it looks the same at every size.
class FramedPreviewEngine : public QIconEngine
{
public:
    FramedPreviewEngine(const QImage &preview, int largest) : preview(preview), largest(largest) {}

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int w = preview.width();
        const int h = preview.height();
        const double shrink = std::min(1.0, double(largest) / std::max({w, h, 1}));
        QSize card(std::max(1, qRound(w * shrink)), std::max(1, qRound(h * shrink)));
        if (card.width() > size.width() || card.height() > size.height())
            card.scale(size.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
        return card.expandedTo(QSize(1, 1));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize card = actualSize(size, mode, state);
        if (framed.size() != card) {
            framed = framedIcon(preview, card);
            styled = QPixmap();
        }
        if (mode == QIcon::Normal)
            return framed;
        // A selected or disabled item looks as the style shows any other icon in that mode.
        if (styled.isNull() || styledMode != mode) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            styled = QApplication::style()->generatedIconPixmap(mode, framed, &option);
            styledMode = mode;
        }
        return styled;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QIconEngine *clone() const override { return new FramedPreviewEngine(*this); }
    QString key() const override { return QStringLiteral("FramedPreviewEngine"); }

private:
    const QImage preview;
    const int largest;
    QPixmap framed;
    QPixmap styled;
    QIcon::Mode styledMode = QIcon::Normal;
};

} // namespace

bool TemplatesChanger::visit(const vxGraphics &object)
{
    if (object && (object->classId() & StrokesGroupFamily) == StrokesGroupFamily) {
        groups.append(object);
        skipChildren = true;
    }
    return false;
}

void vGalleryWidget::setAskers(Confirm confirmAsker, Warn warnAsker, FolderNameAsker folderName)
{
    widgetAskers() = {std::move(confirmAsker), std::move(warnAsker), std::move(folderName)};
}

vGalleryWidget::vGalleryWidget(const vxGraphics &gallery, QWidget *dock)
    : QWidget(dock), ui(new Ui::vGalleryWidget), topGallery(gallery), shownGallery(gallery)
{
    initImageResources();
    saveTimer.setInterval(SaveDelayMs);
    saveTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the save would come before the promised delay.
    saveTimer.setTimerType(Qt::PreciseTimer);
    ui->setupUi(this);
    connect(ui->listWidget, &QListWidget::itemClicked, this, &vGalleryWidget::_item_clicked);
    connect(ui->listWidget, &QListWidget::itemDoubleClicked, this,
            &vGalleryWidget::_item_dbl_clicked);
    connect(ui->itemSizeSlider, &QSlider::valueChanged, this,
            &vGalleryWidget::_slider_value_changed);
    connect(vEnvironment::instance(), &vEnvironment::galleryChanged, this,
            &vGalleryWidget::_gallery_changed);
    connect(&saveTimer, &QTimer::timeout, this, &vGalleryWidget::_save_gallery_request);
    // A change made in the last 1.3 s before the program closes would never reach the file.
    connect(vEnvironment::instance(), &vEnvironment::applicationClosed, this,
            [this] { flushPendingSave(); });
    ui->itemSizeSlider->setValue(interfaceStore().value(ItemSizeKey, 50).toInt());
    fillList();
}

vGalleryWidget::~vGalleryWidget()
{
    // Nobody is left to tell of a failure here: the write's reason goes to the log.
    if (saveTimer.isActive())
        saveNow(false);
    delete ui;
}

void vGalleryWidget::replaceRootGallery(const vxGraphics &gallery)
{
    if (!galleryOf(gallery) || gallery == topGallery)
        return;
    flushPendingSave();
    topGallery = gallery;
    shownGallery = gallery;
    selected.reset();
    fillList();
}

bool vGalleryWidget::flushPendingSave()
{
    if (!saveTimer.isActive())
        return true;
    return saveNow();
}

void vGalleryWidget::fillList()
{
    if (filling)
        return;
    filling = true;
    QListWidget *list = ui->listWidget;
    {
        // Filling emits itemChanged for every entry it sets up; those are not renames.
        const QSignalBlocker blocker(list);
        list->clear();
    }
    const int iconSize = ui->itemSizeSlider->value();
    const int side = std::max(MaxItemSize, ui->itemSizeSlider->maximum());
    if (side != cardSide)
        cards.clear();
    cardSide = side;
    // Every change refills the whole list: an item whose preview is the one framed last time
    // keeps its card, and cards of items gone from the list go.
    QHash<qint64, QIcon> kept;
    StrokesGalleryData *current = galleryOf(shownGallery);
    const QSignalBlocker blocker(list);
    if (current && galleryOf(current->parentGallery())) {
        const vxGraphics parent = current->parentGallery();
        auto *up = new QListWidgetItem(QIcon(QStringLiteral(":/images/up_grey.png")),
                                       elidedGalleryTitle(galleryOf(parent)->title()));
        up->setData(ItemKindRole, int(UpEntry));
        up->setData(ObjectIdRole, registerObject(parent));
        up->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        list->addItem(up);
    }
    if (current) {
        for (const vxGraphics &folder : current->galleries()) {
            if (!galleryOf(folder))
                continue;
            auto *entry = new QListWidgetItem(QIcon(QStringLiteral(":/images/open_folder.png")),
                                              galleryOf(folder)->title());
            entry->setData(ItemKindRole, int(FolderEntry));
            entry->setData(ObjectIdRole, registerObject(folder));
            entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
            list->addItem(entry);
        }
        PaintContext context;
        context.makeMissingIcon = true;
        for (const vxGraphics &item : current->items()) {
            if (!item)
                continue;
            auto *base = item.as<GraphicsBaseData>();
            vxGraphics preview;
            if (!base->previewIcon(preview, context) || !isPictData(preview)) {
                // A free mesh read without its preview has no strokes until it is rendered, and
                // makes no icon of its own then; the list and the gallery's file still want one:
                // the item as it draws now.
                base->GraphicsBaseData::makePreviewIcon();
                preview = base->cachedPreviewIcon();
                if (!isPictData(preview))
                    base->previewOrEmpty(preview);
            }
            const QImage image = PictData::image(preview);
            QIcon card = cards.value(image.cacheKey());
            if (card.isNull())
                card = QIcon(new FramedPreviewEngine(image, cardSide));
            kept.insert(image.cacheKey(), card);
            auto *entry = new QListWidgetItem(card, GraphicsData::captionOf(item));
            entry->setData(ItemKindRole, int(ItemEntry));
            entry->setData(ObjectIdRole, registerObject(item));
            entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
                            | Qt::ItemIsEnabled);
            list->addItem(entry);
        }
    }
    cards.swap(kept);
    list->setIconSize(QSize(iconSize, iconSize));
    filling = false;
    updateTitle();
    ui->removeSelected->setEnabled(bool(selected));
}

void vGalleryWidget::updateTitle()
{
    QStringList titles;
    for (vxGraphics g = shownGallery; galleryOf(g) && titles.size() < 4096;
         g = galleryOf(g)->parentGallery())
        titles.prepend(elidedGalleryTitle(galleryOf(g)->title()));
    if (parentWidget())
        parentWidget()->setWindowTitle(titles.join(QStringLiteral(" -> ")));
}

bool vGalleryWidget::entryOf(QListWidgetItem *item, int &kind, vxGraphics &object) const
{
    if (!item)
        return false;
    bool ok = false;
    kind = item->data(ItemKindRole).toInt(&ok);
    if (!ok)
        return false;
    object = objectById(item->data(ObjectIdRole).toUInt());
    // An id that names something else than the entry's kind (a folder that is no gallery, an
    // item that is a folder) is taken for no object at all.
    if ((kind == UpEntry || kind == FolderEntry) != bool(galleryOf(object)))
        object.reset();
    return true;
}

void vGalleryWidget::_item_clicked(QListWidgetItem *item)
{
    int kind = 0;
    vxGraphics object;
    if (!entryOf(item, kind, object))
        return;
    selected = (kind == FolderEntry || kind == ItemEntry) ? object : vxGraphics();
    ui->removeSelected->setEnabled(bool(selected));
    if (selected)
        emit itemSelected(selected);
}

void vGalleryWidget::_item_dbl_clicked(QListWidgetItem *item)
{
    int kind = 0;
    vxGraphics object;
    if (!entryOf(item, kind, object))
        return;
    selected.reset();
    switch (kind) {
    case UpEntry:
        if (galleryOf(shownGallery) && galleryOf(galleryOf(shownGallery)->parentGallery()))
            shownGallery = galleryOf(shownGallery)->parentGallery();
        fillList();
        break;
    case FolderEntry:
        if (galleryOf(object))
            shownGallery = object;
        fillList();
        break;
    case ItemEntry:
        applyItem(object);
        break;
    default:
        break;
    }
}

void vGalleryWidget::applyItem(const vxGraphics &item)
{
    if (!item || (item->classId() & StrokesGroupFamily) != StrokesGroupFamily)
        return;
    vGLWidget *canvas = vEnvironment::instance()->glWidget();
    if (canvas && canvas->accumulateSelection()) {
        TemplatesChanger changer;
        const vxGraphics selection = canvas->selectionGroup(false);
        if (selection)
            selection->accept(&changer);
        if (changer.groups.isEmpty())
            return;
        const vxGraphics copy = cloneObject(item);
        auto *copyGroup = groupOf(copy);
        if (!copyGroup) {
            if (copy)
                copy->dispose();
            return;
        }
        QList<TGraphicsBase> templates;
        for (const vxGraphics &child : copyGroup->childList())
            templates.append(child);
        // The command keeps the templates; the copy around them goes. Its grid, mask and
        // picture point back at it, so it is taken apart once the templates are out of it.
        for (const vxGraphics &child : templates) {
            if (child && child.as<GraphicsBaseData>()->parent() == copy)
                GraphicsBaseData::setParent(child, vxGraphics());
        }
        copyGroup->clear();
        copy->dispose();
        canvas->pushUndoCommand(
            new commChangeTemplates(tr("change templates"), changer.groups, templates, canvas),
            true);
        canvas->validateObjects();
        canvas->update();
        requestStartRender();
        return;
    }
    // A copy: later edits of the default strokes must not reach the gallery and its file.
    vEnvironment::instance()->setDefaultStrokes(cloneObject(item));
}

void vGalleryWidget::on_addFolder_clicked()
{
    QString name;
    if (!galleryOf(shownGallery) || !askFolderName(this, name))
        return;
    galleryOf(shownGallery)->addGallery(vxGraphics(new StrokesGalleryData(name, shownGallery)));
    fillList();
    saveTimer.start();
}

void vGalleryWidget::on_listWidget_itemChanged(QListWidgetItem *item)
{
    if (filling)
        return;
    int kind = 0;
    vxGraphics object;
    if (!entryOf(item, kind, object) || !object)
        return;
    if (kind == FolderEntry) {
        if (item->text() == galleryOf(object)->title())
            return;
        galleryOf(object)->setTitle(item->text());
    } else if (kind == ItemEntry) {
        if (item->text() == GraphicsData::captionOf(object))
            return;
        object->caption = item->text();
    } else {
        return;
    }
    object->markChanged();
    // The entry being edited is deleted by the refill: it must not happen inside its own signal.
    QTimer::singleShot(0, this, [this] { fillList(); });
    saveTimer.start();
}

void vGalleryWidget::on_removeSelected_clicked()
{
    if (!selected || !galleryOf(shownGallery))
        return;
    const vxGraphics removed = selected;
    bool found = false;
    if (galleryOf(removed)) {
        if (!confirm(this, tr("Confirmation"), tr("Remove Folder ?")))
            return;
        found = galleryOf(shownGallery)->removeGallery(removed);
    } else {
        found = galleryOf(shownGallery)->removeItem(removed);
    }
    selected.reset();
    // Nothing else holds what the gallery let go (a drop or an apply takes copies), and a folder
    // and its items hold themselves by their links: taken apart, the tree is freed.
    if (found)
        removed->dispose();
    fillList();
    saveTimer.start();
}

void vGalleryWidget::_gallery_changed(TGraphicsBase gallery)
{
    if (!gallery || gallery != topGallery)
        return;
    fillList();
    saveTimer.start();
}

void vGalleryWidget::_save_gallery_request()
{
    saveNow();
}

bool vGalleryWidget::saveNow(bool tellFailure)
{
    saveTimer.stop();
    StrokesGalleryData *top = galleryOf(topGallery);
    if (!top)
        return false;
    XmlIoContext context;
    StrokesGalleryData::setSaveOptions(context);
    QString error;
    const QString path = top->fileName();
    if (path.isEmpty())
        error = tr("The gallery \"%1\" has no file.").arg(top->title());
    else if (top->writeFile(path, &context, &error)) {
        saveFailureTold = false;
        return true;
    }
    if (!tellFailure) {
        appendLog(error);
        return false;
    }
    // The change stays in memory and the next change tries again; one message is enough.
    if (!saveFailureTold) {
        saveFailureTold = true;
        warn(this, tr("Gallery"), error);
    }
    return false;
}

void vGalleryWidget::_slider_value_changed(int value)
{
    ui->listWidget->setIconSize(QSize(value, value));
    // Each widget sets its slider from the store: writing the same size back would rewrite and
    // sync the settings file for every gallery dock made.
    QSettings store = interfaceStore();
    bool stored = false;
    if (store.value(ItemSizeKey).toInt(&stored) != value || !stored)
        store.setValue(ItemSizeKey, value);
}

void vGalleryWidget::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete)
        on_removeSelected_clicked();
}

void vGalleryWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int fontHeight = QFontMetrics(ui->itemSizeSlider->font()).height();
    // Below the slider's minimum the range would collapse and the stored size go with it (a
    // dock is tiny while it is first laid out).
    ui->itemSizeSlider->setMaximum(std::max(ui->itemSizeSlider->minimum(),
                                            int(ui->listWidget->height() - 1.8 * fontHeight)));
    // The cards were framed for smaller icons than the slider now reaches.
    if (ui->itemSizeSlider->maximum() > cardSide)
        fillList();
    const QSize size = ui->listWidget->iconSize();
    ui->listWidget->setIconSize(size + QSize(1, 1));
    ui->listWidget->setIconSize(size);
}
