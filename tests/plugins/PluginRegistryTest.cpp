/*
 * Checks the plug-in manager from loading to use: which files it accepts or refuses and why, what
 * it answers for a type id, and how it offers docks and menu actions. The manager is one shared
 * instance, so the plug-ins loaded by path() stay registered from test to test, and the refusal
 * tests compare counts before and after instead of expecting fixed totals. Accepted plug-ins then
 * serve the object factory and the XML reader and writer, which are tested through the same ids.
 */
#include "PluginTestFolder.h"

#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "strokes/StrokesTemplateData.h"

#include <QAction>
#include <QDomDocument>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace PluginTestFolder;

namespace {

// Keeps the order of the list, so a comparison also checks the order in which the plug-ins are
// registered.
QStringList names(const QList<ICustomTemplatePlugin *> &plugins)
{
    QStringList out;
    for (ICustomTemplatePlugin *p : plugins)
        out << p->name();
    return out;
}

// Gives the reason of the first refusal recorded under this name. A file that was not refused
// gives an empty string, so the startsWith() and contains() checks below fail for it.
QString refusalOf(const QString &fileName)
{
    for (const RefusedPlugin &r : vPluginsManager::instance()->refusedPlugins()) {
        if (r.fileName == fileName)
            return r.reason;
    }
    return QString();
}

// Takes every dock widget the hub hands out, as the main window's docks do, and frees them
// with itself: the plug-ins make their panels once and leave them to whoever shows them.
class DockTaker
{
public:
    DockTaker()
    {
        // With host as the context object the connection ends when host is destroyed, so a later
        // request cannot reach a dead DockTaker.
        QObject::connect(vEnvironment::instance(), &vEnvironment::appendDockWidgetRequest, &host,
                         [this](const QString &, QWidget *widget) { widget->setParent(&host); });
    }

private:
    QWidget host;
};

} // namespace

TEST(PluginRegistry, LoadsTheFolderInFileNameOrder)
{
    path();
    vPluginsManager *m = vPluginsManager::instance();
    EXPECT_EQ(m->pluginFileNames(),
              QStringList({"librosette_generator_plugin.so", "libspaced_template_plugin.so",
                           "libsquares_template_plugin.so"}));
    EXPECT_EQ(m->pluginsDir().canonicalPath(), path());
    // The order comes from the files, libspaced before libsquares, and not from the names shown.
    // The rosette is missing here because generators are kept in a list of their own.
    EXPECT_EQ(names(m->templatePlugins()), QStringList({"My Squares", "Squares"}));
    ASSERT_EQ(m->formGenerators().size(), 1);
    EXPECT_EQ(m->formGenerators().first()->name(), QStringLiteral("Rosette"));
    EXPECT_EQ(m->pluginForType(SquaresId)->typeId(), SquaresId);
    EXPECT_EQ(m->generatorForType(RosetteId)->typeId(), RosetteId);
    // A second call for the same folder does not refuse the plug-ins as taken by themselves.
    const int refusedBefore = m->refusedPlugins().size();
    // The return value counts newly loaded plug-ins, so a repeated call gives 0 and must leave the
    // list of refusals as it was.
    EXPECT_EQ(m->loadPlugins(path()), 0);
    EXPECT_EQ(m->refusedPlugins().size(), refusedBefore);
}

// An unknown id has to give a harmless answer, a null object or the name "undefined", since such
// ids can come from a project whose plug-in is not installed.
TEST(PluginRegistry, UnregisteredIdsAnswerNothing)
{
    path();
    vPluginsManager *m = vPluginsManager::instance();
    EXPECT_EQ(m->templateName(0x01001190u), QStringLiteral("undefined"));
    EXPECT_FALSE(m->createTemplate(0x01001190u));
    // The rosette is loaded, but as a generator: its id must not be usable where a template is
    // expected.
    EXPECT_FALSE(m->createTemplate(RosetteId));
    EXPECT_EQ(m->pluginForType(RosetteId), nullptr);
    EXPECT_EQ(typeName(0x01001190u), QStringLiteral("undefined"));
    // No plug-in id shadows a kind of the program.
    EXPECT_FALSE(m->createTemplate(0x01001101u));
}

TEST(PluginRegistry, TheFactoryMakesPluginTemplatesCaptionedWithThePluginsName)
{
    path();
    const vxGraphics t = createGraphicsObject(SquaresId);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->classId(), SquaresId);
    EXPECT_EQ(t->caption, QStringLiteral("Squares"));
    EXPECT_EQ(defaultCaption(SquaresId), QStringLiteral("Squares"));
    ASSERT_TRUE(StrokesTemplateData::fromHandle(t));
    // The object was never put into a document, so the test has to dispose of it.
    t->dispose();
}

TEST(PluginRegistry, ElementNamesAreValidXmlNames)
{
    path();
    // A plug-in's name serves as the element name only if XML allows it. "Squares" does; "My
    // Squares" has a space and gets the general tag, while its caption keeps the real name.
    EXPECT_EQ(typeName(SquaresId), QStringLiteral("Squares"));
    // "My Squares" as a tag would make the project unreadable.
    EXPECT_EQ(typeName(SpacedId), QStringLiteral("PluginTemplate"));
    EXPECT_EQ(defaultCaption(SpacedId), QStringLiteral("My Squares"));

    const vxGraphics t = createGraphicsObject(SpacedId);
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Root"));
    document.appendChild(root);
    XmlIoContext context;
    QDomElement element;
    // The general tag does not say which plug-in the object came from, so the type id written with
    // it has to carry that through the round trip.
    writeObjectReference(t, element, typeNameOf(t), document, &context, false);
    root.appendChild(element);
    const QString text = document.toString();
    QDomDocument reread;
    // The document is parsed again from text because an invalid tag name would show up only there,
    // not in the tree held in memory.
    ASSERT_TRUE(reread.setContent(text)) << qPrintable(text);
    XmlIoContext readContext;
    const vxGraphics back = readGraphicsObject(reread.documentElement().firstChildElement(),
                                               &readContext);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->classId(), SpacedId);
    t->dispose();
    back->dispose();
}

// The interface id must be readable from the library file itself, since that lets a plug-in be
// judged before any of its code is loaded. The test therefore reads the metadata section with
// objdump and never loads the library.
TEST(PluginRegistry, MetadataNamesTheInterfaceInTheFile)
{
    const QString objdump = QStandardPaths::findExecutable(QStringLiteral("objdump"));
    if (objdump.isEmpty())
        GTEST_SKIP() << "objdump is not installed";
    const struct
    {
        const char *file;
        const char *iid;
    } cases[] = {{"libsquares_template_plugin.so", TESSARIN_TEMPLATE_PLUGIN_IID},
                 {"librosette_generator_plugin.so", TESSARIN_FORM_GENERATOR_IID}};
    for (const auto &c : cases) {
        QProcess dump;
        // Prints the contents of the .qtmetadata section alone, where Qt keeps a plug-in's
        // metadata.
        dump.start(objdump, {QStringLiteral("-s"), QStringLiteral("-j"),
                             QStringLiteral(".qtmetadata"), built(QString::fromLatin1(c.file))});
        ASSERT_TRUE(dump.waitForFinished(30000));
        // The hex columns of the dump, back to bytes: the IID may cross the dump's lines.
        QByteArray bytes;
        // Matches the address column and captures one to four groups of hex digits, leaving out
        // the text column after them. From " 0010 6f72672e 6578 " it captures "6f72672e 6578 ",
        // which without spaces becomes the bytes of "org.ex". Joining the bytes of all lines
        // before the search finds an id that is split between two of them.
        static const QRegularExpression line(
            QStringLiteral("^ [0-9a-f]+ ((?:[0-9a-f]{2,8} ){1,4})"));
        for (const QString &text : QString::fromLatin1(dump.readAllStandardOutput()).split('\n')) {
            const QRegularExpressionMatch m = line.match(text);
            if (m.hasMatch())
                bytes += QByteArray::fromHex(m.captured(1).remove(' ').toLatin1());
        }
        EXPECT_TRUE(bytes.contains(QByteArray(c.iid))) << c.file;
    }
}

// Fills a folder with files that each fail a different check, then expects one reason per file.
// The order of the checks matters too, because some of the files would fail more than one.
TEST(PluginRegistry, RefusesFilesThatAreNotOurPlugins)
{
    path();
    QTemporaryDir other;
    const QDir dir(other.path());
    QFile text(dir.filePath(QStringLiteral("libtext.so")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library\n");
    text.close();
    QFile squaresFile(built(QStringLiteral("libsquares_template_plugin.so")));
    ASSERT_TRUE(squaresFile.open(QIODevice::ReadOnly));
    QFile truncated(dir.filePath(QStringLiteral("libtruncated.so")));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    // The first 300 bytes keep the start of a real library but not the rest, so looking at the
    // beginning of the file is not enough to accept it.
    truncated.write(squaresFile.read(300));
    truncated.close();
    QFile::copy(built(QStringLiteral("libforeign_iid_plugin.so")),
                dir.filePath(QStringLiteral("libforeign.so")));
    // An unaltered copy under another name. Its only fault is that path() has already registered
    // the same type id, so the reason must be "taken".
    QFile::copy(built(QStringLiteral("libsquares_template_plugin.so")),
                dir.filePath(QStringLiteral("libsquares_again.so")));
    // The link sits inside the folder but its target does not, so the manager has to resolve the
    // path before it decides where a file is.
    ASSERT_TRUE(QFile::link(built(QStringLiteral("librosette_generator_plugin.so")),
                            dir.filePath(QStringLiteral("liblink.so"))));
    QFile::copy(built(QStringLiteral("libold_api_plugin.so")),
                dir.filePath(QStringLiteral("libold.so")));
    QFile::copy(built(QStringLiteral("libwrong_id_plugin.so")),
                dir.filePath(QStringLiteral("libwrong.so")));
    QFile::copy(built(QStringLiteral("libsquares_template_plugin.so")),
                dir.filePath(QStringLiteral("libshared.so")));
    // This is the same library as libsquares_again.so with wider permissions. Its id is taken as
    // well, yet the expected reason is "writable by others", so permissions must be checked before
    // the id.
    QFile::setPermissions(dir.filePath(QStringLiteral("libshared.so")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                              QFile::ReadOther | QFile::WriteOther);

    vPluginsManager *m = vPluginsManager::instance();
    // Taken after path() has loaded the regular plug-ins, so any difference later would come from
    // the folder made here.
    const int templates = m->templatePlugins().size();
    EXPECT_EQ(m->loadPlugins(other.path()), 0);
    EXPECT_EQ(m->templatePlugins().size(), templates);
    EXPECT_TRUE(refusalOf(QStringLiteral("libtext.so")).startsWith("not a plug-in"));
    EXPECT_TRUE(refusalOf(QStringLiteral("libtruncated.so")).startsWith("not a plug-in"));
    EXPECT_TRUE(refusalOf(QStringLiteral("libforeign.so")).contains("org.example.NotTessarin"));
    EXPECT_TRUE(refusalOf(QStringLiteral("libsquares_again.so")).contains("taken"));
    EXPECT_TRUE(refusalOf(QStringLiteral("liblink.so")).contains("outside"));
    EXPECT_TRUE(refusalOf(QStringLiteral("libshared.so")).contains("writable by others"));
    EXPECT_TRUE(refusalOf(QStringLiteral("libold.so")).contains("another program version"));
    EXPECT_TRUE(refusalOf(QStringLiteral("libwrong.so")).contains("does not answer"));
    EXPECT_FALSE(m->pluginForType(0x010011d0u));
    EXPECT_FALSE(m->pluginForType(0x010011f0u));
    EXPECT_FALSE(m->pluginFileNames().contains(QStringLiteral("libsquares_again.so")));
}

// A generator's type id is also the code its handler answers property queries by: an id the
// program reads properties with would answer for the dashes threshold.
TEST(PluginRegistry, RefusesAGeneratorWhoseIdIsAPropertyId)
{
    path();
    QTemporaryDir other;
    // The copy is asserted, because with an empty folder the checks for zero loaded plug-ins would
    // pass without testing anything.
    ASSERT_TRUE(QFile::copy(built(QStringLiteral("libproperty_id_generator_plugin.so")),
                            QDir(other.path()).filePath(QStringLiteral("libproperty.so"))));
    vPluginsManager *m = vPluginsManager::instance();
    const int generators = m->formGenerators().size();
    EXPECT_EQ(m->loadPlugins(other.path()), 0);
    EXPECT_EQ(m->formGenerators().size(), generators);
    EXPECT_FALSE(m->generatorForType(0x13050024u));
    // The id must be unknown to both lookups, the one for the generator and the one for its
    // object.
    EXPECT_FALSE(m->generatorObject(0x13050024u));
    EXPECT_TRUE(refusalOf(QStringLiteral("libproperty.so")).contains("belongs to the program"))
        << qPrintable(refusalOf(QStringLiteral("libproperty.so")));
}

TEST(PluginRegistry, RefusesAFolderOthersMayWriteTo)
{
    QTemporaryDir open;
    QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadOther | QFile::WriteOther |
                                           QFile::ExeOther);
    QFile::copy(built(QStringLiteral("libsquares_template_plugin.so")),
                QDir(open.path()).filePath(QStringLiteral("libsquares.so")));
    // A result of 0 proves little here, as the id of this plug-in is already taken. The recorded
    // reason is what shows that the folder itself was turned down.
    EXPECT_EQ(vPluginsManager::instance()->loadPlugins(open.path()), 0);
    // The refusal is filed under the folder's canonical path and not under a file name, so the
    // lookup needs the resolved path too.
    EXPECT_TRUE(refusalOf(QDir(open.path()).canonicalPath()).contains("writable by others"));
}

TEST(PluginRegistry, DocksAreRequestedForGeneratorsAndTemplatePlugins)
{
    path();
    // Gives the requested panels a parent for the length of the test; without one nobody would own
    // them.
    DockTaker window;
    QSignalSpy docks(vEnvironment::instance(),
                     SIGNAL(appendDockWidgetRequest(QString, QWidget *, Qt::DockWidgetArea, bool)));
    vPluginsManager *m = vPluginsManager::instance();
    m->showPluginDock(RosetteId, true);
    m->showPluginDock(SquaresId, false);
    m->showPluginDock(0x01001190u, true);
    // Three calls give two requests: the unregistered id asks for no dock.
    ASSERT_EQ(docks.count(), 2);
    EXPECT_EQ(docks.at(0).at(0).toString(), QStringLiteral("Rosette"));
    EXPECT_EQ(docks.at(0).at(1).value<QWidget *>(), rosette()->widget());
    // Generators go to the left side and template plug-ins to the right, and the last argument of
    // the signal passes on whether to show the dock.
    EXPECT_EQ(docks.at(0).at(2).value<Qt::DockWidgetArea>(), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(docks.at(0).at(3).toBool());
    EXPECT_EQ(docks.at(1).at(0).toString(), QStringLiteral("Squares"));
    // Without a template to edit, widget() gives the panel made for the dock, and asking again
    // returns that same panel.
    EXPECT_EQ(docks.at(1).at(1).value<QWidget *>(), squares()->widget(nullptr));
    EXPECT_EQ(docks.at(1).at(2).value<Qt::DockWidgetArea>(), Qt::RightDockWidgetArea);
    EXPECT_FALSE(docks.at(1).at(3).toBool());
}

TEST(PluginRegistry, TheFormsMenuGetsOneCheckableActionPerPlugin)
{
    path();
    QMenu menu;
    vPluginsManager *m = vPluginsManager::instance();
    m->fillMenu(&menu);
    const QList<QAction *> actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    // File name order again, with generators and template plug-ins mixed in one menu.
    const quint32 ids[] = {RosetteId, SpacedId, SquaresId};
    const char *texts[] = {"Rosette", "My Squares", "Squares"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(actions[i]->isCheckable());
        EXPECT_EQ(actions[i]->data().toUInt(), ids[i]);
        EXPECT_EQ(actions[i]->text(), QString::fromLatin1(texts[i]));
    }

    DockTaker window;
    QSignalSpy docks(vEnvironment::instance(),
                     SIGNAL(appendDockWidgetRequest(QString, QWidget *, Qt::DockWidgetArea, bool)));
    // Triggering a checkable action flips its state, so the first trigger asks for a visible dock
    // and the second one below asks to hide it.
    actions[0]->trigger(); // checks it
    ASSERT_EQ(docks.count(), 1);
    EXPECT_EQ(docks.at(0).at(0).toString(), QStringLiteral("Rosette"));
    EXPECT_TRUE(docks.at(0).at(3).toBool());
    actions[0]->trigger();
    ASSERT_EQ(docks.count(), 2);
    EXPECT_FALSE(docks.at(1).at(3).toBool());

    // An action of the menu that is not a plug-in's does nothing.
    QAction *other = menu.addAction(QStringLiteral("Other"));
    // The foreign action carries a valid plug-in id, so data alone must not be enough. It is tried
    // through the menu and by calling the handler directly, and the count of requests stays at 2.
    other->setData(RosetteId);
    other->trigger();
    m->_plugin_menu_handler(other);
    EXPECT_EQ(docks.count(), 2);
}

TEST(PluginRegistry, APluginTemplateWithoutItsPluginIsWrittenBackUnchanged)
{
    path();
    // The type 16781712 is 0x01001190, an id no plug-in here has registered. The attribute
    // "custom" and the element "Inner" stand for content that only the absent plug-in would
    // understand.
    const QString text = QStringLiteral(
        "<Root><Gone type=\"16781712\" caption=\"Lost one\" object_data=\"n=9\" "
        "custom=\"kept\"><Inner a=\"1\"/></Gone></Root>");
    QDomDocument document;
    ASSERT_TRUE(document.setContent(text));
    XmlIoContext context;
    const vxGraphics read = readGraphicsObject(document.documentElement().firstChildElement(),
                                               &context);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->classId(), 0x01001190u);

    QDomDocument out;
    QDomElement root = out.createElement(QStringLiteral("Root"));
    out.appendChild(root);
    XmlIoContext writeContext;
    QDomElement written;
    // The object is written under its old tag. The type, the object data, the unknown attribute
    // and the nested element must all come out as they were read, or saving a project without the
    // plug-in would lose its settings.
    writeObjectReference(read, written, QStringLiteral("Gone"), out, &writeContext, false);
    EXPECT_EQ(written.attribute("type"), QStringLiteral("16781712"));
    EXPECT_EQ(written.attribute("object_data"), QStringLiteral("n=9"));
    EXPECT_EQ(written.attribute("custom"), QStringLiteral("kept"));
    EXPECT_EQ(written.firstChildElement("Inner").attribute("a"), QStringLiteral("1"));
    read->dispose();
}
