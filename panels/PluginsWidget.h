#pragma once

#include "model/vPluginsManager.h"

#include <QIcon>
#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The "Plugins" page of the preferences dialog: the plug-in folder and a tree of the plug-ins
// the program reaches, static ones first, each with its interface ("Templates" or "Forms") and
// the name the plug-in gives. Files the registry refused are listed greyed with the reason and
// are not loaded again. The page only shows; it registers nothing.
class PluginsWidget : public QWidget
{
    Q_OBJECT
public:
    PluginsWidget(const QString &folderPath, const QStringList &fileNames,
                  QWidget *parent = nullptr);
    PluginsWidget(const QString &folderPath, const QStringList &fileNames,
                  const QList<RefusedPlugin> &refused, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return treeWidget; }
    QLabel *folderLabel() const { return label; }

private:
    void populateTree(const QString &folderPath, const QStringList &fileNames);
    void addPluginItem(QObject *plugin, const QString &text);
    void addInterfaceItems(QTreeWidgetItem *parent, const QString &interfaceName,
                           const QStringList &features);
    void addRefusedItems(const QList<RefusedPlugin> &refused);

    QLabel *label;
    QTreeWidget *treeWidget;
    QIcon interfaceIcon;
    QIcon featureIcon;
};
