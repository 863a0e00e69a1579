// A template plug-in that answers an empty name and a null pixmap is listed all the same: its row
// is the only way to make its kind.
#include "panels/TemplatesList.h"

#include "WidgetPagesSupport.h"

#include "model/PluginInterfaces.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>

namespace {

constexpr quint32 BlankPluginId = 0x01001D10u;

// Registered once for the program, from a folder of its own.
void registerBlankPlugin()
{
    // Removed at exit; the loaded library stays mapped without its file.
    static QTemporaryDir folder;
    static const bool loaded = [] {
        const QString file = QStringLiteral(PANELS_BLANK_PLUGIN);
        QFile::copy(file, folder.filePath(QFileInfo(file).fileName()));
        vPluginsManager::instance()->loadPlugins(folder.path());
        return true;
    }();
    (void)loaded;
}

QListWidgetItem *rowOfType(QListWidget *list, uint type)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(TemplatesList::TypeRole).toUInt() == type)
            return list->item(row);
    }
    return nullptr;
}

} // namespace

TEST(BlankPlugin, ListedWithoutNameOrPictureAndChosenByItsRow)
{
    registerBlankPlugin();
    ICustomTemplatePlugin *plugin = vPluginsManager::instance()->pluginForType(BlankPluginId);
    ASSERT_TRUE(plugin) << "the blank plug-in did not register";
    ASSERT_TRUE(plugin->name().isEmpty());
    ASSERT_TRUE(plugin->pixmap().isNull());

    TemplatesList list;
    showWindow(&list, QSize(289, 280));
    QListWidgetItem *item = rowOfType(list.listWidget, BlankPluginId);
    ASSERT_TRUE(item);
    // Without name nor picture the cell would shrink to a few pixels: the type code stands in.
    EXPECT_EQ(item->text(), QStringLiteral("Plug-in 01001d10"));
    EXPECT_TRUE(item->icon().isNull());
    // Built-in kinds still come first.
    EXPECT_GE(list.listWidget->row(item), 9);
    list.listWidget->scrollToItem(item);
    const QRect cell = list.listWidget->visualItemRect(item);
    ASSERT_GE(cell.width(), 20);
    ASSERT_GE(cell.height(), 10);

    QSignalSpy chosen(&list, &TemplatesList::templateSelected);
    QTest::mouseClick(list.listWidget->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().toUInt(), BlankPluginId);

    // Its element name in project files is the stand-in one.
    EXPECT_EQ(vPluginsManager::instance()->elementName(BlankPluginId),
              QStringLiteral("PluginTemplate"));
    // The plug-in menu has its action too, with the type as data.
    QMenu menu;
    vPluginsManager::instance()->fillMenu(&menu);
    int found = 0;
    for (QAction *action : menu.actions())
        found += action->data().toUInt() == BlankPluginId && action->text().isEmpty();
    EXPECT_EQ(found, 1);
}
