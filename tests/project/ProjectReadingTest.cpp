/*
 * Drives project reads end to end on a canvas that is never shown and checks what good, broken,
 * oversized and object-stream files leave behind. A test typically writes a file into a temporary
 * directory, alters its bytes and hands it to HandlerFixture::open, which runs the event loop
 * until the project is installed or an error is reported; two tests use vXProjectReader without a
 * handler. The tests share process-wide state: the vEnvironment instance, the source picture's
 * visibility, the reader's size limit and the stored settings. A test that changes the limit or
 * the settings therefore puts them back, and visibility is set before it is checked.
 */
#include "ProjectFixture.h"

#include "model/ClassIds.h"
#include "model/ThreadHandOff.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "project/ProjectFileWriter.h"
#include "project/ProjectFormat.h"
#include "tests/model/StreamFixture.h"
#include "tests/support/TreeDisposer.h"

#include <QDomDocument>
#include <QSettings>
#include <QUndoCommand>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace ProjectReadingTestFile {

namespace {

// One unreadable project for the table below: its label in failure messages, a maker that derives
// the file's bytes from a good project, and how far the read gets.
struct BrokenFile
{
    const char *name;
    std::function<QByteArray(const QByteArray &good)> bytes; // null: no file at all
    bool started;                                            // readingStarted comes first
};

// The caption of the installed model, the undo history and the modified mark must survive a
// read that fails.
void expectUntouched(HandlerFixture &f, const vxGraphics &document)
{
    // Compares handles, so an equal copy of the document would not pass. The undo count of 1 is
    // the single command the test pushes before its first read, which also set the modified mark.
    EXPECT_EQ(f.canvas->document(), document);
    EXPECT_EQ(f.canvas->undoStack()->count(), 1);
    EXPECT_TRUE(f.canvas->isModified());
    EXPECT_FALSE(f.canvas->isPaintInProgress());
    EXPECT_FALSE(f.handler->isReading());
}

} // namespace

// One fixture serves the whole table, so each failed read starts from what the failed read before
// it left, and damage done by one case shows up in the next as well.
TEST(ProjectReading, BrokenFilesGiveCodeFiveAndLeaveTheInstalledDocument)
{
    QTemporaryDir dir;
    const QString goodPath = dir.filePath(QStringLiteral("good.kvrx"));
    QByteArray good;
    {
        // The writer lives in a scope of its own because its destructor empties the model in the
        // shared vEnvironment. It has to be gone before the second fixture installs its document
        // there.
        HandlerFixture writer;
        writer.install(fixtureDocument());
        ASSERT_TRUE(writer.handler->writeProjectFile(goodPath));
        good = fileBytes(goodPath);
    }
    // Works on a copy, because QByteArray::replace changes its object in place and every case
    // needs the good bytes intact. Each occurrence is replaced: with "Project" to "Projekt" both
    // the opening and the closing tag change, so the XML stays well formed and only the root's
    // name is wrong.
    const auto replaced = [](const char *from, const char *to) {
        return [from, to](const QByteArray &g) { return QByteArray(g).replace(from, to); };
    };
    // The cases run from no file at all, through text that is not complete XML, to well-formed XML
    // whose objects cannot make a document. Only the missing file fails before readingStarted.
    const QList<BrokenFile> cases{
        {"missing", nullptr, false},
        {"truncated", [](const QByteArray &g) { return g.left(g.size() / 2); }, true},
        {"malformed", [](const QByteArray &) { return QByteArray("<Project><Document"); }, true},
        {"empty", [](const QByteArray &) { return QByteArray(); }, true},
        {"other root", replaced("Project", "Projekt"), true},
        {"no object", [](const QByteArray &) { return QByteArray("<Project version=\"2.0.1\"/>"); },
         true},
        // The root object a group, not a section: no document can stand on it.
        {"model not a section",
         [](const QByteArray &) { return QByteArray("<Project type=\"16777472\"/>"); }, true},
        // A "Document" element that holds another kind of object.
        {"document not a document",
         replaced("<Document type=\"16777219\"", "<Document type=\"16777602\""), true},
        // No "Document", and a section without a picture: no page.
        {"no document, no picture",
         [](const QByteArray &) { return QByteArray("<Project type=\"16777602\"/>"); }, true},
    };

    HandlerFixture f;
    const vxGraphics installed = fixtureDocument();
    f.install(installed);
    // Gives the failed reads something to lose: an undo history of one entry and a modified
    // canvas, which expectUntouched looks for after every case.
    f.canvas->pushUndoCommand(new QUndoCommand(QStringLiteral("Edit")), false);
    ASSERT_TRUE(f.canvas->isModified());
    // An 8 x 8 picture unlike the document's own 64 x 64 one. It is compared by handle after each
    // read, so putting back another picture would be noticed.
    const vxGraphics shownPicture = PictData::create(gradientImage(8), 1, 1);
    f.canvas->setSourcePicture(shownPicture);

    for (const BrokenFile &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("broken.kvrx"));
        // The cases share one path. A file left by an earlier case would turn "missing" into a
        // different test if the table were reordered.
        QFile::remove(path);
        if (c.bytes) {
            ASSERT_TRUE(writeFileBytes(path, c.bytes(good)));
        }
        QSignalSpy started(f.handler.get(), SIGNAL(readingStarted(vProjectReader *)));
        QSignalSpy readed(f.handler.get(), SIGNAL(documentReaded(vProjectReader *)));
        // Set on every turn, so that the check at the end of the loop speaks of this read and not
        // of the one before.
        setSourceImageVisible(true);
        // HandlerFixture::open writes the code only when readingError arrived. A 0 that is still
        // here means that openProject refused the path or that the wait ran out.
        int code = 0;
        EXPECT_FALSE(f.open(path, &code));
        EXPECT_EQ(code, 5);
        EXPECT_EQ(started.count(), c.started ? 1 : 0);
        EXPECT_TRUE(readed.isEmpty());
        expectUntouched(f, installed);
        // The read hid the source picture and cleared the shown one: both are back.
        EXPECT_TRUE(sourceImageVisible);
        EXPECT_EQ(f.canvas->sourcePicture(), shownPicture);
    }
}

// The same file is refused and then opened, with only the limit changed in between, so its size is
// the sole reason for the refusal.
TEST(ProjectReading, FilesAboveTheSizeLimitAreRefusedWithCodeFive)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.kvrx"));
    HandlerFixture f;
    ASSERT_TRUE(f.installAndSave(path));
    // The limit is static and outlives the test. It is put back right after the read, before the
    // code is checked, because the last open needs it too.
    const qint64 limit = vProjectReader::maxFileSize();
    // One byte under the file's size is the tightest limit that must refuse it: a file of 5000
    // bytes meets a limit of 4999.
    vProjectReader::setMaxFileSize(QFileInfo(path).size() - 1);
    int code = 0;
    EXPECT_FALSE(f.open(path, &code));
    vProjectReader::setMaxFileSize(limit);
    EXPECT_EQ(code, 5);
    EXPECT_TRUE(f.open(path));
}

// A window closed while its project was read drops the reader with the read project, which no
// canvas took: the reader frees it, and leaves alone one handed over to a canvas.
TEST(ProjectReading, AReaderDroppedWithItsProjectFreesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dropped.kvrx"));
    {
        HandlerFixture writer;
        ASSERT_TRUE(writer.installAndSave(path));
    }
    for (const bool taken : {false, true}) {
        // Counted anew for each turn, before the reader exists, so the comparison at the end
        // covers exactly the objects this read made.
        const int live = GraphicsData::liveCount();
        // Declared outside the reader's scope, so that a taken project is still held when the
        // reader is destroyed.
        vxGraphics kept;
        {
            vXProjectReader reader(path, nullptr);
            // The reader runs as a thread without handler or canvas. wait() joins it, so the
            // document is looked at only after the thread has ended.
            reader.start();
            ASSERT_TRUE(reader.wait(20000));
            // What the reading thread wrote is taken as the handler takes it.
            handOffAcquire(&reader);
            ASSERT_TRUE(reader.document());
            if (taken)
                kept = reader.takeDocument();
        }
        if (taken) {
            ASSERT_TRUE(DocumentData::model(kept)) << "a project taken from the reader was freed";
            EXPECT_GT(GraphicsData::liveCount(), live);
            // A taken project is the test's to free: it is disposed of and its handle dropped
            // before the objects are counted. In the other turn the reader's destructor has to do
            // all of this.
            kept->dispose();
            kept.reset();
        }
        EXPECT_EQ(GraphicsData::liveCount(), live) << (taken ? "taken" : "dropped");
    }
}

// A tree nested 100000 deep took over a minute to build (and held the program on close), and one
// of millions of empty elements took seventy times the file's size; inside an otherwise good
// project both are refused before any tree is built.
TEST(ProjectReading, DeepOrHugeXmlIsRefusedWithCodeFive)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shaped.kvrx"));
    HandlerFixture f;
    ASSERT_TRUE(f.installAndSave(path));
    const QByteArray good = fileBytes(path);
    ASSERT_TRUE(good.contains("</Project>"));
    const vxGraphics installed = f.canvas->document();
    // Both paddings are well formed, so only their shape can be refused. The first is 100000 x (5
    // + 6) bytes, about 1.1 MB; the second is 4500000 x 4 bytes and one pad pair, about 18 MB.
    const struct
    {
        const char *name;
        QByteArray padding;
    } cases[] = {
        {"nested 100000 deep",
         QByteArray("<pad>").repeated(100000) + QByteArray("</pad>").repeated(100000)},
        {"4.5 million empty elements", "<pad>" + QByteArray("<p/>").repeated(4500000) + "</pad>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The padding goes just before the root's closing tag, which keeps the project around it
        // complete. The copy leaves the good bytes for the next case and for the final read.
        ASSERT_TRUE(
            writeFileBytes(path, QByteArray(good).replace("</Project>", c.padding + "</Project>")));
        int code = 0;
        EXPECT_FALSE(f.open(path, &code));
        EXPECT_EQ(code, 5);
        EXPECT_EQ(f.canvas->document(), installed);
        EXPECT_FALSE(f.handler->isReading());
    }
    // The bounds leave a good project alone.
    ASSERT_TRUE(writeFileBytes(path, good));
    EXPECT_TRUE(f.open(path));
}

// With automatic rendering switched off the composition update renders nothing: the read starts
// its one pass itself.
TEST(ProjectReading, WithAutomaticRenderingOffTheReadStartsItsOwnPass)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("off.tzpx"));
    HandlerFixture f;
    ASSERT_TRUE(f.installAndSave(path));
    // The read takes the switch from the stored settings, so the test writes it there. sync()
    // stores the value at once instead of leaving that to the event loop, and the key is removed
    // at the end so that later tests do not inherit it.
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    store.setValue(QStringLiteral("001"), QStringLiteral("0"));
    store.sync();
    QSignalSpy passes(f.handler.get(), SIGNAL(strokesProcessorStartRendering(bool)));
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(passes.count(), 1);
    store.remove(QStringLiteral("001"));
}

TEST(ProjectReading, SignalsComeInOrderAndTheWorkspaceFollows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("order.tzpx"));
    HandlerFixture f;
    ASSERT_TRUE(f.installAndSave(path));
    // Leaves one undo entry and a modified mark, so the empty stack and the unmodified canvas
    // checked below must be the work of the read.
    f.canvas->pushUndoCommand(new QUndoCommand(QStringLiteral("Edit")), false);

    // Declared before the scope object and therefore destroyed after it: the connections are cut
    // while the list their lambdas write to still exists. They are made after installAndSave, so
    // the list records only what the read causes.
    QStringList seen;
    // The connections end with the test (the hub outlives it).
    QObject scope;
    QObject::connect(f.handler.get(), &vProjectHandler::readingStarted, &scope,
                     [&] { seen << QStringLiteral("started"); });
    QObject::connect(f.handler.get(), &vProjectHandler::documentReaded, &scope,
                     [&] { seen << QStringLiteral("readed"); });
    QObject::connect(f.handler.get(), &vProjectHandler::readingFinished, &scope,
                     [&] { seen << QStringLiteral("finished"); });
    QObject::connect(vEnvironment::instance(), &vEnvironment::documentInstalled, &scope,
                     [&] { seen << QStringLiteral("installed"); });
    QObject::connect(vEnvironment::instance(), &vEnvironment::showWorkspaceRequest, &scope,
                     [&] { seen << QStringLiteral("workspace"); });
    QSignalSpy passes(f.handler.get(), SIGNAL(strokesProcessorStartRendering(bool)));
    f.handler->setSourceOverlayLight();

    // Returns after a render pass has finished or the wait for one has run out, so the counts and
    // flags below describe the state after rendering, not the middle of the read.
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("started"), QStringLiteral("installed"),
                                 QStringLiteral("readed"), QStringLiteral("finished"),
                                 QStringLiteral("workspace")}));
    // One start, for the announced composition: a second at the end of the read would clear the
    // vertex arrays of the first pass. No timer left.
    EXPECT_EQ(passes.count(), 1);
    EXPECT_FALSE(f.handler->isRenderTimerActive());
    EXPECT_FALSE(f.canvas->isPaintInProgress());
    EXPECT_EQ(f.canvas->undoStack()->count(), 0);
    EXPECT_FALSE(f.canvas->isModified());
    EXPECT_TRUE(f.handler->isWorkspaceShown());
    EXPECT_EQ(f.handler->sourceOverlayLevel(), 3);
    EXPECT_DOUBLE_EQ(sourceImageOpacity, 0.9);
    EXPECT_TRUE(sourceImageVisible);
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(f.handler->recentFiles().value(0), path);
    // The handler lists the distinct source pictures once the read announced them.
    EXPECT_EQ(f.handler->sourcePictures().size(), 1);
}

TEST(ProjectReading, SuffixIsComparedWithoutCaseAndASecondOpenWaits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.kvrx"));
    HandlerFixture f;
    ASSERT_TRUE(f.installAndSave(path));
    const QString upper = dir.filePath(QStringLiteral("A.KVRX"));
    ASSERT_TRUE(QFile::copy(path, upper));

    QSignalSpy started(f.handler.get(), SIGNAL(readingStarted(vProjectReader *)));
    setSourceImageVisible(true);
    // Refused for its suffix. The next name has no dot, so "kvrx" there is the whole file name and
    // not a suffix.
    EXPECT_FALSE(f.handler->openProject(dir.filePath(QStringLiteral("a.png"))));
    EXPECT_FALSE(f.handler->openProject(dir.filePath(QStringLiteral("kvrx"))));
    EXPECT_FALSE(f.handler->isReading());
    EXPECT_TRUE(sourceImageVisible); // nothing was started, nothing hidden

    // A name in capitals is the same project, read by the same reader.
    for (const QString &name : {upper, path}) {
        // A new spy for each name, so that the wait below ends on this read's signal and not on
        // one counted earlier.
        QSignalSpy done(vEnvironment::instance(), SIGNAL(sourcePictChanged()));
        ASSERT_TRUE(f.handler->openProject(name)) << name.toStdString();
        // The first read is still running, since its end needs the event loop, which has not
        // turned yet. The second call is refused without a readingStarted of its own.
        EXPECT_FALSE(f.handler->openProject(name));
        ASSERT_TRUE(done.wait(30000));
        // Lets the handler finish the calls still queued when the signal came. It must be idle
        // again before the next name can be opened.
        QCoreApplication::processEvents();
        EXPECT_FALSE(f.handler->isReading());
    }
    // Six calls of openProject so far: two refused for the name, two accepted, two refused because
    // a read was running. Only the accepted ones announce a start.
    EXPECT_EQ(started.count(), 2);
    EXPECT_TRUE(f.open(path));

    // Only the text after the last dot counts, and it must match as a whole: "e.kvrx.png" is a png
    // file, and "f.kvrxx" is not a project although its suffix begins like one.
    const struct
    {
        const char *name;
        ProjectFormat format;
    } formats[] = {{"a.KVRX", ProjectFormat::Xml},      {"b.TzPx", ProjectFormat::Xml},
                   {"c.KVR", ProjectFormat::Stream},    {"d.tzp", ProjectFormat::Stream},
                   {"e.kvrx.png", ProjectFormat::None}, {"kvrx", ProjectFormat::None},
                   {"f.kvrxx", ProjectFormat::None}};
    for (const auto &c : formats)
        EXPECT_TRUE(projectFormatOf(dir.filePath(QLatin1String(c.name))) == c.format) << c.name;
    // A refusal names the file and says why.
    EXPECT_TRUE(projectOpenRefusal(dir.filePath(QStringLiteral("n.txt")))
                    .contains(QStringLiteral("is not a project file")));
    // This path has a project suffix, so the refusal cannot blame the name and gives the other
    // reason.
    EXPECT_TRUE(projectOpenRefusal(upper).contains(QStringLiteral("another project is still")));
}

TEST(ProjectReading, InvalidOrMissingPageColourGivesWhite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("colour.kvrx"));
    HandlerFixture f;
    ASSERT_TRUE(f.installAndSave(path));
    const QByteArray good = fileBytes(path);
    // The first replacement keeps the attribute with a value that is no colour; the empty one
    // removes the attribute altogether. The text replaced is the default page colour of
    // HandlerFixture::install.
    for (const char *replacement : {"project_back_color=\"not a colour\"", ""}) {
        SCOPED_TRACE(replacement);
        ASSERT_TRUE(writeFileBytes(
            path, QByteArray(good).replace("project_back_color=\"#123456\"", replacement)));
        // Red is neither the saved colour nor white, so a read that left the canvas colour alone
        // would fail the check.
        f.canvas->background().as<BackgroundData>()->setColor(Qt::red);
        ASSERT_TRUE(f.open(path));
        EXPECT_EQ(f.canvas->background().as<BackgroundData>()->color(), QColor(Qt::white));
    }
}

TEST(ProjectReading, WithoutDocumentTheSectionPictureMakesThePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bare.kvrx"));
    // A section with a picture but no document around it. The file is put together by hand because
    // writeProjectFile saves an installed document, whose "Document" element must be absent here.
    const vxGraphics model = LrSectionData::create(QStringLiteral("bare"));
    const TreeDisposer disposer{{model}};
    LrSectionData::setSourcePict(model, PictData::create(gradientImage(), 1, 1));
    QDomDocument dom;
    QDomElement project;
    XmlIoContext context;
    writeGraphicsObject(model, project, QStringLiteral("Project"), dom, &context);
    dom.appendChild(project);
    ASSERT_TRUE(writeFileBytes(path, canonicalXmlText(dom).toUtf8()));

    HandlerFixture f;
    f.install(fixtureDocument());
    ASSERT_TRUE(f.open(path));
    const vxGraphics document = f.canvas->document();
    ASSERT_TRUE(isDocument(document));
    vxGraphics picture;
    ASSERT_TRUE(LrSectionData::sourcePict(DocumentData::model(document), picture, false));
    EXPECT_EQ(PictData::image(picture).size(), QSize(64, 64));
}

// Stream projects ----------------------------------------------------------------------------

namespace {

using namespace StreamClasses;

// Appends one picture record. The order of the calls is the layout of the record, so a field
// added, dropped or moved shifts everything behind it.
void pictureRecord(StreamBuilder &s)
{
    s.record(BigPict, -1);
    s.float32(0).float32(0).float32(64).float32(48).float32(4).float32(3);
    s.string("text").byte(0).byte(0).byte(0);
    s.string(bmpBytes(gradientImage(16)));
}

// Builds a stream project in memory: a root group with the source layer and, if asked for, a tools
// layer holding two empty groups. Without the tools layer the stream is still complete, but the
// reader reports it as unsupported.
QByteArray streamProject(bool withTools)
{
    StreamBuilder s;
    // The child count is given before the children are written, so it has to agree with what the
    // lambda adds: 2 with the tools layer, 1 without it.
    s.group(
        Group, -1, withTools ? 2 : 1,
        [withTools](StreamBuilder &root) {
            root.group(Group, -1, 1, pictureRecord, "ID_ENGRAVINGS_SOURCE_LAYER");
            if (withTools) {
                root.group(
                    Group, -1, 2,
                    [](StreamBuilder &tools) {
                        tools.group(
                            Group, -1, 0, [](StreamBuilder &) {}, "first");
                        tools.group(
                            Group, -1, 0, [](StreamBuilder &) {}, "second");
                    },
                    "ID_ENGRAVINGS_TOOLS");
            }
        },
        "root");
    return s.finish(table());
}

} // namespace

// The two layers of the stream do not survive as groups: the children of the tools layer end up
// directly under the new section, with the section as their parent.
TEST(ProjectReading, StreamProjectBecomesASectionNamedAfterTheFileWithoutPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.work.tzp"));
    ASSERT_TRUE(writeFileBytes(path, streamProject(true)));
    HandlerFixture f;
    f.install(fixtureDocument());
    setSourceImageVisible(false);
    QSignalSpy started(f.handler.get(), SIGNAL(readingStarted(vProjectReader *)));
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(started.count(), 1);

    const vxGraphics model = DocumentData::model(f.canvas->document());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->classId(), ClassIds::SectionLayer);
    // The caption is the file name up to its first dot: "old.work.tzp" gives "old", not
    // "old.work".
    EXPECT_EQ(model->caption, QStringLiteral("old"));
    EXPECT_TRUE(model->expanded);
    ASSERT_EQ(groupOf(model)->childCount(), 2);
    EXPECT_EQ(groupOf(model)->childAt(0)->caption, QStringLiteral("first"));
    EXPECT_EQ(groupOf(model)->childAt(0).as<GraphicsBaseData>()->parent(), model);
    EXPECT_TRUE(vProjectHandler::currentProjectFilePath().isEmpty());

    // Save goes to Save As.
    f.log.savePath.clear();
    // The project has no path, so saving asks for one. The asker answers with the empty path set
    // above, and the save ends there with false after a single question.
    EXPECT_FALSE(f.handler->saveProject());
    EXPECT_EQ(f.log.pathQuestions, 1);
}

// Code 3 stands for data that cannot be read as a stream, 4 for a readable stream without a tools
// layer, which is vProjectReader::Unsupported. Only the latter warns the user.
TEST(ProjectReading, StreamErrorsGiveCodesThreeAndFour)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.kvr"));
    HandlerFixture f;
    const vxGraphics installed = fixtureDocument();
    f.install(installed);

    ASSERT_TRUE(writeFileBytes(path, QByteArray("NOTASTREAM and some more bytes")));
    int code = 0;
    EXPECT_FALSE(f.open(path, &code));
    EXPECT_EQ(code, 3);

    // Starts like a proper stream and breaks off after 130 bytes, before the end of the bitmap,
    // which alone is longer than that.
    ASSERT_TRUE(writeFileBytes(path, streamProject(true).left(130)));
    code = 0;
    EXPECT_FALSE(f.open(path, &code));
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(f.log.warnings.isEmpty());

    ASSERT_TRUE(writeFileBytes(path, streamProject(false)));
    // Reset, because the 3 from the read before would otherwise remain if no error were reported
    // this time.
    code = 0;
    EXPECT_FALSE(f.open(path, &code));
    EXPECT_EQ(code, 4);
    EXPECT_EQ(f.log.warnings,
              QStringList{QStringLiteral("Unsopported format of file: %1").arg(path)});
    EXPECT_EQ(f.canvas->document(), installed);
}

// The reader is never started and its file never read: the test calls the timer's slot itself, so
// the result depends on the number of ticks and not on time.
TEST(ProjectReading, ProgressClimbsToFiftyThenSlowsAndCyclesBelowNinetyFive)
{
    vXProjectReader reader(QStringLiteral("unused.kvrx"), nullptr);
    // The ticks belong to the GUI thread, where the reader object lives.
    EXPECT_EQ(reader.thread(), QCoreApplication::instance()->thread());
    QSignalSpy progress(&reader, SIGNAL(readingProgress(vProjectReader *, int)));
    const auto tick = [&reader] {
        // The slot is looked up by name at run time. After a renaming this still compiles, but the
        // ticks do nothing and the counter stays where it was.
        QMetaObject::invokeMethod(&reader, "_on_progress_timer", Qt::DirectConnection);
    };
    for (int i = 0; i < 50; ++i)
        tick();
    EXPECT_EQ(reader.progressCounter(), 50);
    EXPECT_EQ(reader.progressInterval(), 100);
    tick();
    // Beyond fifty each tick makes the interval a fifth longer: 100 becomes 120, and 120 becomes
    // 144.
    EXPECT_EQ(reader.progressInterval(), 120);
    tick();
    EXPECT_EQ(reader.progressInterval(), 144);
    // 44 more ticks after the 52 above, 96 in all. At one step a tick the 95th reaches 95 and the
    // 96th falls back to 80, where the next climb begins.
    for (int i = 52; i < 96; ++i)
        tick();
    EXPECT_EQ(reader.progressCounter(), 80);
    // Each tick announces itself once, also the one that falls back. The second argument of the
    // signal is the progress value, the first the reader.
    ASSERT_EQ(progress.count(), 96);
    int highest = 0;
    for (const QList<QVariant> &p : progress)
        highest = qMax(highest, p.at(1).toInt());
    EXPECT_EQ(highest, 95);
}

} // namespace ProjectReadingTestFile
