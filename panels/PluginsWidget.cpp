#include "panels/PluginsWidget.h"

#include "model/LogCategories.h"
#include "model/PluginInterfaces.h"

#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPluginLoader>
#include <QStyle>
#include <QTreeWidget>

PluginsWidget::PluginsWidget(const QString &folderPath, const QStringList &fileNames,
                             QWidget *parent)
    : PluginsWidget(folderPath, fileNames, {}, parent)
{
}

PluginsWidget::PluginsWidget(const QString &folderPath, const QStringList &fileNames,
                             const QList<RefusedPlugin> &refused, QWidget *parent)
    : QWidget(parent), label(new QLabel(this)), treeWidget(new QTreeWidget(this))
{
    treeWidget->setAlternatingRowColors(false);
    treeWidget->setSelectionMode(QAbstractItemView::NoSelection);
    treeWidget->setColumnCount(1);
    treeWidget->header()->hide();

    auto *layout = new QGridLayout(this);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(2, 1);
    layout->addWidget(label, 0, 0, 1, 3);
    layout->addWidget(treeWidget, 1, 0, 1, 3);

    interfaceIcon.addPixmap(style()->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Normal,
                            QIcon::On);
    interfaceIcon.addPixmap(style()->standardPixmap(QStyle::SP_DirClosedIcon), QIcon::Normal,
                            QIcon::Off);
    featureIcon.addPixmap(style()->standardPixmap(QStyle::SP_FileIcon), QIcon::Normal,
                          QIcon::Off);
    setWindowTitle(tr("Plugins"));

    populateTree(folderPath, fileNames);
    addRefusedItems(refused);
}

void PluginsWidget::populateTree(const QString &folderPath, const QStringList &fileNames)
{
    label->setText(QDir::toNativeSeparators(folderPath));
    const QObjectList statics = QPluginLoader::staticInstances();
    for (QObject *plugin : statics) {
        if (plugin)
            addPluginItem(plugin,
                          tr("%1 (Static Plugin)").arg(plugin->metaObject()->className()));
    }
    const QDir folder(folderPath);
    for (const QString &name : fileNames) {
        // The registry keeps what it loaded: the loader answers the same instance and its
        // release leaves the library mapped.
        QPluginLoader loader(folder.absoluteFilePath(name));
        if (QObject *plugin = loader.instance())
            addPluginItem(plugin, name);
    }
}

void PluginsWidget::addPluginItem(QObject *plugin, const QString &text)
{
    auto *item = new QTreeWidgetItem(treeWidget);
    item->setText(0, text);
    item->setExpanded(true);
    QFont font = item->font(0);
    font.setWeight(75);
    item->setFont(0, font);

    // A plug-in runs in our process: what it throws stops here and leaves its name out.
    QString name;
    try {
        if (auto *templates = qobject_cast<ICustomTemplatePlugin *>(plugin)) {
            name = templates->name();
            addInterfaceItems(item, tr("Templates"), {name});
        } else if (auto *forms = qobject_cast<IFormGeneratorPlugin *>(plugin)) {
            name = forms->name();
            addInterfaceItems(item, tr("Forms"), {name});
        }
    } catch (...) {
        qCWarning(lcProject, "A plug-in threw from name(); it is listed without it.");
    }
}

void PluginsWidget::addInterfaceItems(QTreeWidgetItem *parent, const QString &interfaceName,
                                      const QStringList &features)
{
    auto *interfaceItem = new QTreeWidgetItem(parent);
    interfaceItem->setText(0, interfaceName);
    interfaceItem->setIcon(0, interfaceIcon);
    for (const QString &feature : features) {
        auto *featureItem = new QTreeWidgetItem(interfaceItem);
        QString text = feature;
        if (text.endsWith(QLatin1String("...")))
            text.chop(3);
        featureItem->setText(0, text);
        featureItem->setIcon(0, featureIcon);
    }
}

void PluginsWidget::addRefusedItems(const QList<RefusedPlugin> &refused)
{
    for (const RefusedPlugin &entry : refused) {
        auto *item = new QTreeWidgetItem(treeWidget);
        item->setText(0, entry.fileName);
        item->setDisabled(true);
        auto *reason = new QTreeWidgetItem(item);
        reason->setText(0, entry.reason);
        reason->setDisabled(true);
        item->setExpanded(true);
    }
}
