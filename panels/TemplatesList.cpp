/*
 * Fills an icon list with template kinds and turns a click or a cancel into one signal. Each row,
 * built-in or from a plug-in, carries its type code under TypeRole, and that code alone is what a
 * click reports, so row order and captions can change freely. The plug-ins are asked once, in the
 * constructor; a list built earlier does not show later ones. Each way out closes the frame before
 * it emits.
 */
#include "panels/TemplatesList.h"

#include "model/PluginInterfaces.h"
#include "model/vPluginsManager.h"
#include "panels/PropertiesBasics.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct BuiltInKind
{
    const char *text;
    const char *icon;
    uint type;
};

// The captions are only marked for translation here, under the context "TemplatesList"; the
// constructor translates them with tr(), which looks in the context of this class. The two names
// must stay equal or the captions remain untranslated.
const BuiltInKind builtInKinds[] = {
    {QT_TRANSLATE_NOOP("TemplatesList", "Linear"), ":/images/tmpl_lines.png", 0x1001101},
    {QT_TRANSLATE_NOOP("TemplatesList", "Sigmoid"), ":/images/tmpl_sigmoids.png", 0x1001102},
    {QT_TRANSLATE_NOOP("TemplatesList", "Circles"), ":/images/tmpl_circles.png", 0x1001103},
    {QT_TRANSLATE_NOOP("TemplatesList", "Radial"), ":/images/tmpl_radials.png", 0x1001104},
    {QT_TRANSLATE_NOOP("TemplatesList", "Spiral"), ":/images/tmpl_spiral.png", 0x1001105},
    {QT_TRANSLATE_NOOP("TemplatesList", "Halftone"), ":/images/tmpl_halftone.png", 0x1001106},
    {QT_TRANSLATE_NOOP("TemplatesList", "Wireframes"), ":/images/tmpl_contours.png", 0x1001107},
    {QT_TRANSLATE_NOOP("TemplatesList", "Peano"), ":/images/tmpl_peano.png", 0x1001108},
    {QT_TRANSLATE_NOOP("TemplatesList", "Trace"), ":/images/tmpl_trace.png", 0x1001109},
};

} // namespace

TemplatesList::TemplatesList(QWidget *parent) : QFrame(parent)
{
    ensureWidgetControlResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TemplatesList"));
    setWindowModality(Qt::ApplicationModal);
    resize(289, 280);
    setStyleSheet(QString());
    setWindowTitle(tr("Templates"));

    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout();
    header->setObjectName(QStringLiteral("horizontalLayout"));
    header->setSpacing(0);
    // Only the right margin is cleared; the other three keep what the layout reported.
    int left, top, right, bottom;
    header->getContentsMargins(&left, &top, &right, &bottom);
    header->setContentsMargins(left, top, 0, bottom);
    toolButton = new QToolButton(this);
    toolButton->setObjectName(QStringLiteral("toolButton"));
    toolButton->setText(QStringLiteral("..."));
    toolButton->setIcon(QIcon(QStringLiteral(":/images/resources/close.png")));
    toolButton->setStyleSheet(
        QStringLiteral("QToolButton{\n\tborder: 0px;\n\tbackground-color: \"transparent\";\n}"));
    header->addWidget(toolButton);
    label = new QLabel(tr("Select template"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignCenter);
    header->addWidget(label);
    column->addLayout(header);

    listWidget = new QListWidget(this);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    QFont font = listWidget->font();
    font.setPointSize(10);
    listWidget->setFont(font);
    listWidget->setFrameShape(QFrame::Box);
    listWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listWidget->setProperty("showDropIndicator", false);
    listWidget->setDragDropMode(QAbstractItemView::NoDragDrop);
    listWidget->setIconSize(QSize(55, 55));
    listWidget->setTextElideMode(Qt::ElideNone);
    listWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    listWidget->setMovement(QListView::Static);
    listWidget->setResizeMode(QListView::Adjust);
    listWidget->setLayoutMode(QListView::SinglePass);
    // A cell of 60 by 90 holds the 55-pixel icon and leaves 35 pixels of height for the caption,
    // which is why word wrap is on and eliding is off.
    listWidget->setGridSize(QSize(60, 90));
    listWidget->setViewMode(QListView::IconMode);
    listWidget->setWordWrap(true);
    listWidget->setSelectionRectVisible(false);
    for (const BuiltInKind &kind : builtInKinds) {
        auto *item = new QListWidgetItem(QIcon(QString::fromLatin1(kind.icon)), tr(kind.text));
        item->setData(TypeRole, kind.type);
        listWidget->addItem(item);
    }
    column->addWidget(listWidget);
    // Connects the two on_..._clicked slots by object name, so it has to follow the creation and
    // naming of toolButton and listWidget.
    QMetaObject::connectSlotsByName(this);

    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);

    // A plug-in with an empty name or a null pixmap is listed all the same: its row is still the
    // only way to make its kind. A nameless one gets its type code as caption, since a cell with
    // neither picture nor text shrinks to a few pixels nobody finds.
    for (ICustomTemplatePlugin *plugin : vPluginsManager::instance()->templatePlugins()) {
        if (!plugin)
            continue;
        QString caption = plugin->name();
        // The code is written as eight hexadecimal digits padded with zeros: a type of 0x1a2b
        // gives "Plug-in 00001a2b".
        if (caption.isEmpty())
            caption = tr("Plug-in %1").arg(plugin->typeId(), 8, 16, QLatin1Char('0'));
        auto *item = new QListWidgetItem(QIcon(plugin->pixmap()), caption);
        item->setData(TypeRole, uint(plugin->typeId()));
        listWidget->addItem(item);
    }
}

void TemplatesList::clearSelection()
{
    listWidget->clearSelection();
}

void TemplatesList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TemplatesList::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // Closing only hides this frame, as it does not set WA_DeleteOnClose on itself, so the
        // signal can still be emitted afterwards. A window around the frame stays open until a
        // receiver removes it.
        close();
        emit templatesCanceled();
    }
}

void TemplatesList::on_listWidget_clicked(const QModelIndex &index)
{
    // The code is read from the row before the frame closes and before any receiver runs, since a
    // receiver may dispose of the list and with it the index. A row without data under TypeRole
    // would report 0.
    const uint type = index.data(TypeRole).toUInt();
    close();
    emit templateSelected(type);
}

void TemplatesList::on_toolButton_clicked()
{
    close();
    emit templatesCanceled();
}
