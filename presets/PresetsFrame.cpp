/*
 * Builds a tabbed preset chooser and routes each choice by the selection mode. Loading the
 * built-in packages stores the mode and adds one list widget per file, with a label standing in
 * for the tab text. A choice first reaches the frame's own slot, which closes the frame, runs the
 * properties dialog or does nothing, and then goes out through the frame's signal. Resizing shares
 * the new width among the labels.
 */
#include "presets/PresetsFrame.h"

#include "model/vEnvironment.h"
#include "presets/PresetProperties.h"
#include "presets/PresetsWidget.h"

#include "ui_PresetsFrame.h"

#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QTabBar>

#include <algorithm>

namespace {

// Tab captions are never narrower than this, however many tabs share the width.
constexpr int minCaptionWidth = 50;
// What a tab takes besides its caption: its own margins and frame.
constexpr int tabChrome = 28;

} // namespace

PresetsFrame::PresetsFrame(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), ui(new Ui::PresetsFrame)
{
    ui->setupUi(this);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

PresetsFrame::~PresetsFrame()
{
    delete ui;
}

QStringList PresetsFrame::builtInPackageFiles()
{
    return {QStringLiteral(":/presets/resources/presets/lines.prstx"),
            QStringLiteral(":/presets/resources/presets/wavy.prstx"),
            QStringLiteral(":/presets/resources/presets/first.prstx"),
            QStringLiteral(":/presets/resources/presets/trace.prstx")};
}

void PresetsFrame::loadBuiltInPackages(int selection)
{
    // The mode must be stored before the tabs are added, since addPackageTab reads it to choose
    // between single and double click.
    mode = selection;
    for (const QString &file : builtInPackageFiles())
        addPackageTab(file);
}

void PresetsFrame::addPackageTab(const QString &fileName)
{
    auto *widget = new PresetsWidget(this);
    widget->setSelectByDoubleClick(mode == 1);
    widget->openPresetsFile(fileName);
    // The tab's own text stays empty: the title is shown by a label whose width fitTabCaptions can
    // set.
    const int index = ui->presetsTab->addTab(widget, QString());

    auto *caption = new QLabel(this);
    caption->setAlignment(Qt::AlignCenter);
    caption->setText(widget->windowTitle());
    caption->setStyleSheet(QStringLiteral("QLabel{background-color: 'transparent';}"));
    ui->presetsTab->tabBar()->setTabButton(index, QTabBar::LeftSide, caption);

    // The frame acts on the choice (closes, or opens the properties) before it passes it on.
    connect(widget, &PresetsWidget::presetSelected, this, &PresetsFrame::_preset_selected);
    // Slots run in the order of connection and exec() blocks, so in mode 1 outside listeners hear
    // of the choice after the dialog has closed, accepted or not.
    connect(widget, &PresetsWidget::presetSelected, this, &PresetsFrame::presetSelected);
    connect(this, &PresetsFrame::requestUnselectItems, widget, &PresetsWidget::on_unselecteItems);
}

QTabWidget *PresetsFrame::tabs() const
{
    return ui->presetsTab;
}

int PresetsFrame::tabCount() const
{
    return ui->presetsTab->count();
}

PresetsWidget *PresetsFrame::presetsWidget(int index) const
{
    return qobject_cast<PresetsWidget *>(ui->presetsTab->widget(index));
}

QLabel *PresetsFrame::tabCaption(int index) const
{
    return qobject_cast<QLabel *>(ui->presetsTab->tabBar()->tabButton(index, QTabBar::LeftSide));
}

void PresetsFrame::_preset_selected(vPresetTemplate preset)
{
    if (mode == 0) {
        close();
    } else if (mode == 1) {
        auto *dialog = new PresetProperties(preset, this);
        // Only an accepted dialog is announced on the hub; lists whose package holds the preset
        // then save and refill.
        if (dialog->exec() == QDialog::Accepted)
            emit vEnvironment::instance()->presetChanged(preset);
        dialog->deleteLater();
    }
}

void PresetsFrame::keyReleaseEvent(QKeyEvent *event)
{
    if (mode != 1 && event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        emit presetCanceled();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void PresetsFrame::resizeEvent(QResizeEvent *event)
{
    fitTabCaptions(event->size().width());
    QWidget::resizeEvent(event);
}

void PresetsFrame::fitTabCaptions(int w)
{
    const int n = ui->presetsTab->count();
    // Without tabs there is nothing to share the width between.
    if (n > 0) {
        // With w = 600 and 4 tabs a caption gets 600 / 4 - 28 = 122; with w = 200 the share is 22
        // and the floor of 50 applies.
        const int captionWidth = std::max(w / n - tabChrome, minCaptionWidth);
        for (int i = 0; i < n; ++i) {
            if (QLabel *caption = tabCaption(i))
                caption->setFixedWidth(captionWidth);
        }
    }
    QTabBar *bar = ui->presetsTab->tabBar();
    bar->setMinimumWidth(w);
    bar->updateGeometry();
}
