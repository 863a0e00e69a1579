/*
 * Shows one preset package as an icon list and reports the preset the user picks. Opening a file
 * takes the package from a process-wide cache, or reads and caches it, then fills the list; an
 * item carries a key that leads through presetsById back to its preset. Picks go out as
 * presetSelected, with one flag deciding whether a single or a double click counts. When the hub
 * announces a changed preset, a list whose package contains it saves the file and refills.
 */
#include "presets/PresetsWidget.h"

#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsPackageData.h"
#include "qmlbridge/ObjectRegistry.h"

#include "ui_PresetsWidget.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QMessageBox>

#include <algorithm>

// Starts with an empty group, so a change announced before a file is opened has a group to search
// and is ignored.
PresetsWidget::PresetsWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::PresetsWidget), presetPackage(GraphicsGroupData::create())
{
    ui->setupUi(this);
    // A row dragged in from another list carries a key this list never handed out; the viewport
    // is where the view takes drops.
    ui->presetsList->viewport()->installEventFilter(this);
    vEnvironment *hub = vEnvironment::instance();
    connect(hub, &vEnvironment::presetChanged, this, &PresetsWidget::_preset_changed);
    connect(hub, &vEnvironment::iconSizeChanged, this, &PresetsWidget::_icon_size_changed);
}

PresetsWidget::~PresetsWidget()
{
    delete ui;
}

namespace {

QMap<QString, vxGraphics> &packageCache()
{
    static QMap<QString, vxGraphics> packages;
    return packages;
}

// A package and its presets point at each other, so handles alone never free them; the cache
// takes them apart when the application object goes.
void disposeLoadedPackages()
{
    // Disposal comes before the clear, while the map still holds a handle to each package.
    for (const vxGraphics &package : qAsConst(packageCache())) {
        if (package)
            package->dispose();
    }
    packageCache().clear();
}

} // namespace

QMap<QString, vxGraphics> &PresetsWidget::loadedPackages()
{
    // The initializer of a function static runs once, so the clean-up is registered a single time,
    // on the first call.
    static const bool cleanup = [] {
        qAddPostRoutine(disposeLoadedPackages);
        return true;
    }();
    Q_UNUSED(cleanup);
    return packageCache();
}

QListWidget *PresetsWidget::list() const
{
    return ui->presetsList;
}

bool PresetsWidget::openPresetsFile(const QString &name)
{
    fileName = name;
    QMap<QString, vxGraphics> &loaded = loadedPackages();
    const auto found = loaded.constFind(name);
    // The name is compared as given, so two spellings of one path are read as two packages.
    if (found != loaded.constEnd()) {
        presetPackage = found.value();
    } else {
        vxGraphics read;
        if (!PresetsPackageData::load(name, read)) {
            // A failed read is not put in the cache, so the next attempt reads the file again; an
            // empty package replaces the one held before.
            PresetsPackageData::create(presetPackage);
            QMessageBox box(QMessageBox::Warning, tr("Presets file"),
                            tr("Can't open presets file: %1").arg(name), QMessageBox::Close, this);
            box.exec();
            return false;
        }
        presetPackage = read;
        loaded.insert(name, read);
    }
    setWindowTitle(presetPackage->caption);
    fillList();
    return true;
}

void PresetsWidget::fillList()
{
    ui->presetsList->clear();
    const auto *group = static_cast<const GraphicsGroupData *>(presetPackage.data());
    PaintContext context;
    context.makeMissingIcon = true;
    for (const vxGraphics &preset : group->childList()) {
        PresetTemplateData *data = PresetTemplateData::fromHandle(preset);
        if (!data)
            continue;
        vxGraphics picture;
        if (!data->previewIcon(picture, context))
            picture = PresetTemplateData::previewIconOf(preset);
        auto *item = new QListWidgetItem(QIcon(PictData::pixmap(picture)), preset->caption);
        const uint key = registerObject(preset);
        item->setData(PresetIdRole, key);
        ui->presetsList->addItem(item);
        presetsById.insert(key, preset);
    }
    fitGrid();
}

void PresetsWidget::fitGrid()
{
    if (iconSide <= 0)
        return;
    // A cell as wide as the icon cut captions such as "Basrelief Dashed" at both ends.
    const QFontMetrics metrics(ui->presetsList->font());
    int width = iconSide;
    for (int i = 0; i < ui->presetsList->count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(ui->presetsList->item(i)->text()) + 8);
    // With icons of 64 and a widest caption of 90 the cell is 98 wide and 94 high; a widest
    // caption of 40 leaves the width at 64.
    ui->presetsList->setGridSize(QSize(width, iconSide + 30));
}

vPresetTemplate PresetsWidget::presetOf(const QListWidgetItem *item) const
{
    if (!item)
        return vPresetTemplate();
    bool ok = false;
    const uint key = item->data(PresetIdRole).toUInt(&ok);
    // A missing role value fails the conversion and an unknown key finds nothing; both give a null
    // handle, which the click slots test for.
    return ok ? presetsById.value(key) : vPresetTemplate();
}

void PresetsWidget::_preset_changed(TGraphicsBase preset)
{
    const auto *group = static_cast<const GraphicsGroupData *>(presetPackage.data());
    if (!preset || !group->contains(preset))
        return;
    // A package whose file cannot take it (a built-in one in the resources) keeps the change in
    // memory; the failed write is logged.
    PresetsPackageData::save(presetPackage, fileName, true);
    fillList();
}

void PresetsWidget::_icon_size_changed(int a)
{
    iconSide = a;
    fitGrid();
    ui->presetsList->setIconSize(QSize(a, a));
}

void PresetsWidget::on_presetsList_itemClicked(QListWidgetItem *item)
{
    // Qt reports a click before the double click, so without this test the first click would
    // already choose.
    if (selectByDoubleClick)
        return;
    const vPresetTemplate preset = presetOf(item);
    if (preset)
        emit presetSelected(preset);
}

void PresetsWidget::on_presetsList_itemDoubleClicked(QListWidgetItem *item)
{
    if (!selectByDoubleClick)
        return;
    const vPresetTemplate preset = presetOf(item);
    if (preset)
        emit presetSelected(preset);
}

void PresetsWidget::on_unselecteItems()
{
    ui->presetsList->setCurrentRow(-1);
}

bool PresetsWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->presetsList->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // Drag enter and drag move events derive from QDropEvent, so one cast serves all
            // three. A drag from another application has a null source and is refused as well.
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->source() != ui->presetsList) {
                drop->ignore();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
