/*
 * Builds the preferences window and runs its page switching, saving and cancelling. The
 * constructor lays out the form, creates the pages and files the listed ones in a map under
 * integer keys; each list entry carries the key of its page. A change of selection leads through
 * that key to showPage(), which leaves one page visible in the shared frame. Closing goes through
 * accept(), which stores the pages and tells the rest of the program, or reject(), which puts the
 * shortcuts back.
 */
#include "app/DlgPreferences.h"

#include "app/PrefEditor.h"
#include "app/PrefProject.h"
#include "model/vEnvironment.h"
#include "model/vPluginsManager.h"
#include "panels/PluginsWidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

PrefExport::PrefExport(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PrefExport"));
    setWindowTitle(tr("Export"));
    resize(400, 300);
}

DlgPreferences::DlgPreferences(QWidget *parent) : QDialog(parent)
{
    ready = false;
    currentPage = 0;
    // Has to run before anything below: it creates layoutContent, listPreferences and the two
    // buttons, which are null until then.
    buildForm();
    // The pages are made inside the frame that shows them: a page moved there afterwards has
    // every one of its widgets styled again under the dialog's style sheet.
    QWidget *frame = layoutContent->parentWidget();
    editor = new PrefEditor(frame);
    exportPage = new PrefExport(this);
    project = new PrefProject(frame);
    // An explicit hide() keeps a child hidden when its parent is shown; without it all pages would
    // appear together with the dialog.
    editor->hide();
    exportPage->hide();
    project->hide();

    vPluginsManager *manager = vPluginsManager::instance();
    // Before any folder was loaded the manager's folder is the working directory, which the
    // program never loads from: the page names the folder it would load.
    const QString folder = manager->pluginFileNames().isEmpty() && manager->refusedPlugins().isEmpty()
                               ? vPluginsManager::installedPluginsPath()
                               : manager->pluginsDir().absolutePath();
    plugins =
        new PluginsWidget(folder, manager->pluginFileNames(), manager->refusedPlugins(), frame);
    plugins->hide();

    // The keys tie three things together: this map, the UserRole data of the list entries and
    // currentPage. A new page needs its key here and in the loop below, and its widget in
    // layoutContent.
    pages.insert(0, project);
    pages.insert(1, editor);
    pages.insert(2, plugins);
    for (int key : {0, 1, 2}) {
        auto *item = new QTreeWidgetItem(listPreferences, {pages.value(key)->windowTitle()});
        item->setData(0, Qt::UserRole, key);
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        // Selecting the entry here switches no page: the signal is connected further down, and
        // `ready` is still false.
        if (key == currentPage)
            item->setSelected(true);
    }
    // Hidden widgets take no room in a layout, so the one visible page fills the whole frame.
    layoutContent->addWidget(project);
    layoutContent->addWidget(editor);
    layoutContent->addWidget(plugins);
    connect(buttonOK, &QPushButton::clicked, this, &DlgPreferences::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &DlgPreferences::reject);
    connect(listPreferences, &QTreeWidget::itemSelectionChanged, this,
            &DlgPreferences::doPreferenceSelected);
    // Called directly because doPreferenceSelected() ignores a key equal to currentPage, as the
    // first page's is.
    showPage(pages.value(currentPage));
    ready = true;
}

void DlgPreferences::buildForm()
{
    setObjectName(QStringLiteral("DlgPreferences"));
    resize(720, 419);
    setWindowTitle(tr("Preferences"));
    // The # selectors match object names, so frameContent, frameQuery and listPreferences must
    // keep the names set below or they lose their colours.
    setStyleSheet(QStringLiteral(
        "QFrame#frameContent { background: #5b5c6b; }"
        "QFrame#frameQuery, QTreeWidget#listPreferences { background: #434650; }"
        "QWidget { background: #3a3d49; }"
        "QAbstractItemView { background: #ecf1f6; selection-color: black;"
        " selection-background-color: #dde3f2; }"
        "QLabel { border: none; color: rgb(80, 80, 80); background: transparent; }"
        "QTreeWidget::item { padding-top: 2px; padding-bottom: 1px; }"
        "QToolButton { border: 1px solid lightgrey; border-radius: 3px; }"
        "QSlider::groove:horizontal { background: grey; height: 2px; }"
        "QSlider::handle:horizontal { background: white; width: 10px; margin: -4px 0;"
        " border-radius: 5px; }"
        "QSlider::handle:horizontal:pressed { background: #73beff; border: 1px solid #67b1ff; }"));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 12);
    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);

    auto *frameQuery = new QFrame(this);
    frameQuery->setObjectName(QStringLiteral("frameQuery"));
    frameQuery->setMinimumWidth(40);
    frameQuery->setMaximumWidth(220);
    frameQuery->setFrameShape(QFrame::NoFrame);
    auto *verticalLayout_4 = new QVBoxLayout(frameQuery);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(0);
    verticalLayout_4->setContentsMargins(12, 12, 8, 12);
    listPreferences = new QTreeWidget(frameQuery);
    listPreferences->setObjectName(QStringLiteral("listPreferences"));
    QFont listFont = listPreferences->font();
    listFont.setPointSize(11);
    listPreferences->setFont(listFont);
    listPreferences->setIndentation(10);
    listPreferences->setRootIsDecorated(false);
    listPreferences->setItemsExpandable(false);
    listPreferences->setAnimated(true);
    listPreferences->setWordWrap(true);
    listPreferences->setHeaderHidden(true);
    listPreferences->setAttribute(Qt::WA_MacShowFocusRect, false);
    verticalLayout_4->addWidget(listPreferences);
    horizontalLayout->addWidget(frameQuery);

    auto *frameContent = new QFrame(this);
    frameContent->setObjectName(QStringLiteral("frameContent"));
    frameContent->setFrameShape(QFrame::NoFrame);
    frameContent->setLineWidth(0);
    layoutContent = new QVBoxLayout(frameContent);
    layoutContent->setObjectName(QStringLiteral("layoutContent"));
    layoutContent->setSpacing(0);
    layoutContent->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives extra width to the page; the list beside it stops growing at 220
    // pixels.
    horizontalLayout->addWidget(frameContent, 1);
    verticalLayout->addLayout(horizontalLayout, 1);
    verticalLayout->addSpacing(14);

    auto *horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(14);
    horizontalLayout_2->setContentsMargins(0, 0, 18, 0);
    horizontalLayout_2->addStretch();
    buttonCancel = new QPushButton(tr("Cancel"), this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonOK = new QPushButton(tr("OK"), this);
    buttonOK->setObjectName(QStringLiteral("buttonOK"));
    buttonOK->setDefault(true);
    horizontalLayout_2->addWidget(buttonCancel);
    horizontalLayout_2->addWidget(buttonOK);
    verticalLayout->addLayout(horizontalLayout_2);
}

// Passes the actions to the editor page, whose restoreShortcuts() is what reject() relies on.
void DlgPreferences::setActions(QList<QAction *> actions)
{
    editor->fillShortcutTable(actions);
}

// Turns the list selection into a page. With Project shown (key 0), selecting Editor yields key 1,
// so currentPage becomes 1 and showPage() swaps the widgets. Selecting the current page again does
// nothing.
void DlgPreferences::doPreferenceSelected()
{
    if (!ready)
        return;
    const QList<QTreeWidgetItem *> selected = listPreferences->selectedItems();
    // The signal also fires when the selection is cleared; the page shown then stays.
    if (selected.isEmpty())
        return;
    const int key = selected.first()->data(0, Qt::UserRole).toInt();
    if (key != currentPage && pages.contains(key)) {
        currentPage = key;
        showPage(pages.value(key));
    }
}

// Hides every mapped page before showing the given one; null leaves the frame empty. It does not
// touch currentPage or the list, so doPreferenceSelected() sets currentPage itself first.
void DlgPreferences::showPage(QWidget *page)
{
    // With painting held back, the hide and show appear as one change instead of flashing an empty
    // frame.
    setUpdatesEnabled(false);
    for (QWidget *shown : qAsConst(pages))
        shown->hide();
    if (page)
        page->show();
    setUpdatesEnabled(true);
}

void DlgPreferences::accept()
{
    // Both results are taken before they are combined: calling saveSettings() inside the || would
    // skip the project page whenever the editor page had changed.
    const bool editorChanged = editor->saveSettings();
    const bool projectChanged = project->saveSettings();
    changedOnOk = editorChanged || projectChanged;
    // Sent after both saves, so that receivers find the new values stored, and sent even when
    // nothing changed.
    emit vEnvironment::instance()->preferencesChanged();
    QDialog::accept();
}

// Also reached by Escape, which QDialog turns into reject(). Only the shortcuts need undoing, as
// saveSettings() is called from accept() alone.
void DlgPreferences::reject()
{
    editor->restoreShortcuts();
    QDialog::reject();
}
