/*
 * Checks the tree and folder label that a PluginsWidget builds from a folder, a list of plug-in
 * file names and a list of refused files with their reasons. The first test reads texts, fonts and
 * icons, then shows the page and compares pixels, because the disabled flag alone would not prove
 * that a refused row is drawn paler. The second passes no files, which leaves the statically
 * linked plug-in as the sole row. Calling path() for the first page's arguments fills the shared
 * folder before that page is constructed.
 */
#include "PluginTestFolder.h"

#include "panels/PluginsWidget.h"
#include "tests/support/TestArtifacts.h"

#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include <QtPlugin>

#include <gtest/gtest.h>

#include <algorithm>

// A static plug-in has to be imported by class name to register with Qt; without this line the
// first row of both tests would be missing.
Q_IMPORT_PLUGIN(StaticLinesPlugin)

using namespace PluginTestFolder;

namespace {

// Depth first, parent before children, so a file row flattens to file name, interface, plug-in
// name.
QStringList texts(const QTreeWidgetItem *item)
{
    QStringList out{item->text(0)};
    for (int i = 0; i < item->childCount(); ++i)
        out += texts(item->child(i));
    return out;
}

// The darkest grey of the row's text area in the grab.
int darkestIn(const QImage &image, const QRect &rect)
{
    int darkest = 255;
    // Clipping keeps pixel() inside the image; a row scrolled out of view gives an empty rect and
    // the result stays 255.
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

} // namespace

TEST(PluginsWidget, ListsStaticPluginsThenFilesWithTheirInterfaceAndName)
{
    PluginsWidget page(path(),
                       {QStringLiteral("libsquares_template_plugin.so"),
                        QStringLiteral("libmissing.so"),
                        QStringLiteral("librosette_generator_plugin.so")},
                       {{QStringLiteral("libbroken.so"), QStringLiteral("not a plug-in")}});
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Plugins"));
    EXPECT_EQ(page.folderLabel()->text(), QDir::toNativeSeparators(path()));
    QTreeWidget *tree = page.tree();
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_TRUE(tree->isHeaderHidden());
    EXPECT_EQ(tree->columnCount(), 1);

    // The file that cannot be loaded adds nothing; the refused one is listed greyed.
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    // The plug-in calls itself "Static Lines...", and the row is expected without the trailing
    // dots.
    EXPECT_EQ(texts(tree->topLevelItem(0)),
              QStringList({"StaticLinesPlugin (Static Plugin)", "Templates", "Static Lines"}));
    EXPECT_EQ(texts(tree->topLevelItem(1)),
              QStringList({"libsquares_template_plugin.so", "Templates", "Squares"}));
    EXPECT_EQ(texts(tree->topLevelItem(2)),
              QStringList({"librosette_generator_plugin.so", "Forms", "Rosette"}));
    EXPECT_EQ(texts(tree->topLevelItem(3)), QStringList({"libbroken.so", "not a plug-in"}));
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        EXPECT_TRUE(item->isExpanded());
        // 75 is QFont::Bold on Qt 5's weight scale.
        EXPECT_EQ(item->font(0).weight(), 75);
        EXPECT_FALSE(item->child(0)->icon(0).isNull());
        EXPECT_FALSE(item->child(0)->child(0)->icon(0).isNull());
        EXPECT_FALSE(item->isDisabled());
    }
    EXPECT_TRUE(tree->topLevelItem(3)->isDisabled());

    page.resize(420, 360);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    tree->expandAll();
    // Lets pending layout and paint work finish before the grab.
    QCoreApplication::processEvents();
    const QImage grab = tree->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    grab.save(testArtifactPath(QStringLiteral("plugins"), QStringLiteral("plugins-page.png")));
    // Sampled two pixels in from the bottom right corner, which must be free of rows and scroll
    // bars for the comparisons below to hold.
    const int background = qGray(grab.pixel(grab.width() - 2, grab.height() - 2));
    const int enabledText = darkestIn(grab, tree->visualItemRect(tree->topLevelItem(1)));
    const int greyedText = darkestIn(grab, tree->visualItemRect(tree->topLevelItem(3)));
    // Text shows on every row; the refused file's is paler than a loaded one's.
    EXPECT_LT(enabledText, background - 60);
    EXPECT_LT(greyedText, background);
    EXPECT_GT(greyedText, enabledText);
}

TEST(PluginsWidget, WithoutFilesOnlyTheStaticPluginAndTheFolderShow)
{
    const QString folder = QStringLiteral("/opt/tessarin/lib/tessarin/plugins");
    PluginsWidget page(folder, {});
    EXPECT_EQ(page.folderLabel()->text(), QDir::toNativeSeparators(folder));
    ASSERT_EQ(page.tree()->topLevelItemCount(), 1);
    EXPECT_EQ(page.tree()->topLevelItem(0)->text(0),
              QStringLiteral("StaticLinesPlugin (Static Plugin)"));
}
