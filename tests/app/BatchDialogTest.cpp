// Apply To Files: the batch dialog shown on the display, driven by clicks, over a real document
// whose strokes the render thread renders; its files judged by Ghostscript and Qt's readers.
#include "../project/ProjectFixture.h"
#include "ConfigParser.h"
#include "ModalAnswer.h"

#include "app/BatchDialog.h"
#include "app/BatchThread.h"
#include "app/MainWindow.h"
#include "model/DocumentGuard.h"
#include "model/ExportContext.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/InkCompare.h"
#include "tests/support/PassGate.h"
#include "tests/support/SanitizerTime.h"
#include "tests/support/TestArtifacts.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr QSize A4At150(1240, 1754);

bool waitUntil(const std::function<bool()> &done, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

QByteArray sha256(const QString &path)
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256);
}

// A picture the size of the page with its left or right half dark, or flat grey.
QImage halvesPicture(int darkHalf)
{
    QImage image(A4At150, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    if (darkHalf != 0) {
        const int from = darkHalf < 0 ? 0 : A4At150.width() / 2;
        for (int y = 0; y < image.height(); ++y)
            for (int x = from; x < from + A4At150.width() / 2; ++x)
                image.setPixel(x, y, qRgb(20, 20, 20));
    }
    return image;
}

// A file of the running test's own folder under the batch artifacts: the first test lists what
// was written around its output folder, which must not see the files of tests running beside it.
QString batchArtifact(const QString &name)
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    return testArtifactPath(QStringLiteral("batch/") + QLatin1String(test ? test->name() : "none"),
                            name);
}

// A clean folder of its own under the test's artifacts.
QString artifactFolder(const QString &name)
{
    QDir dir(batchArtifact(name));
    dir.removeRecursively();
    dir.mkpath(QStringLiteral("."));
    return dir.absolutePath();
}

QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// What `find` lists under the roots: each folder once, each other entry with its size and time
// of change, so a file written again shows as a new line.
QStringList treeListing(const QStringList &roots, int depth = -1)
{
    QStringList arguments = roots;
    if (depth >= 0)
        arguments << QStringLiteral("-maxdepth") << QString::number(depth);
    arguments << QStringLiteral("-type") << QStringLiteral("d") << QStringLiteral("-printf")
              << QStringLiteral("%p/\\n") << QStringLiteral("-o") << QStringLiteral("-printf")
              << QStringLiteral("%p\\t%s\\t%T@\\n");
    QProcess find;
    find.start(QStringLiteral("find"), arguments);
    if (!find.waitForFinished(60000) || find.exitCode() != 0)
        return {QStringLiteral("find failed: ") +
                QString::fromLocal8Bit(find.readAllStandardError())};
    QStringList lines = QString::fromLocal8Bit(find.readAllStandardOutput())
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// The paths of the lines that are new in `after`.
QStringList writtenBetween(const QStringList &before, const QStringList &after)
{
    const QSet<QString> old(before.begin(), before.end());
    QStringList paths;
    for (const QString &line : after)
        if (!old.contains(line))
            paths << line.section(QLatin1Char('\t'), 0, 0);
    return paths;
}

// Home and the temporary folder moved to folders of the test's own while it lives, so that what
// the program writes there can be listed apart from the other programs on the machine.
struct OwnHomeAndTemp
{
    explicit OwnHomeAndTemp(const QString &root)
        : home(root + QStringLiteral("/home")), temp(root + QStringLiteral("/tmp")),
          oldHome(qgetenv("HOME")), oldTemp(qgetenv("TMPDIR"))
    {
        QDir().mkpath(home);
        QDir().mkpath(temp);
        qputenv("HOME", QFile::encodeName(home));
        qputenv("TMPDIR", QFile::encodeName(temp));
    }
    ~OwnHomeAndTemp()
    {
        qputenv("HOME", oldHome);
        if (oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    }
    const QString home;
    const QString temp;
    const QByteArray oldHome;
    const QByteArray oldTemp;
};

// A4 at 150 dpi over a light gradient, a free mesh over the page with two linear templates at
// 0.5 mm, rendered once by the handler's render thread.
struct BatchScene
{
    // `held`, when given, is a third template of the mesh, plain while the scene renders here.
    explicit BatchScene(PassHoldingLinear *held = nullptr)
    {
        document = DocumentData::create(QSizeF(210.0, 297.0), 150.0);
        model = DocumentData::model(document);
        QImage image(A4At150, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(90 + x * 120 / image.width(), 150, 160));
        picture = PictData::create(image, 150.0 / 72.0, 150.0 / 72.0);
        LrSectionData::setSourcePict(model, picture);
        const QRectF page = document.as<GraphicsBaseData>()->boundingRect();
        mesh = FreeMeshData::create(page);
        for (const double angle : {0.0, 90.0}) {
            const vxGraphics t = LinearStrokesTemplateData::create();
            LinearStrokesTemplateData::of(t)->interval =
                0.5 * LinearStrokesTemplateData::PointsPerMm;
            LinearStrokesTemplateData::of(t)->angle = angle;
            // Strokes as wide as the picture is dark.
            LinearStrokesTemplateData::of(t)->multiplier = 0.2;
            mesh.as<GraphicsBaseData>()->appendChild(t);
        }
        if (held)
            mesh.as<GraphicsBaseData>()->appendChild(
                vxGraphics(static_cast<StrokesTemplateData *>(held)));
        model.as<GraphicsBaseData>()->appendChild(mesh);
        f.install(document);
        render();
    }
    void render()
    {
        const int passes = f.handler->renderThread().passesDone();
        emit vEnvironment::instance()->startRender();
        f.waitForPassAfter(passes);
    }
    // Read under the guard: the batch thread put it back inside a session of its own.
    vxGraphics ownPicture() const
    {
        DocumentGuard::Hold hold(DocumentGuard::Read);
        return model.as<LrSectionData>()->ownSourcePict();
    }

    HandlerFixture f;
    vxGraphics document;
    vxGraphics model;
    vxGraphics picture;
    vxGraphics mesh;
};

// The dialog shown, its questions answered by the test.
struct ShownDialog
{
    explicit ShownDialog(BatchScene &scene) : dialog(scene.f.canvas.get())
    {
        dialog.askFiles = [this](QWidget *, const QString &) { return nextFiles; };
        dialog.askFolder = [this](QWidget *, const QString &) { return nextFolder; };
        dialog.warn = [this](QWidget *, const QString &text) { warnings << text; };
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    template <class T = QPushButton> T *child(const char *name)
    {
        T *found = dialog.findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char *name) { QTest::mouseClick(child(name), Qt::LeftButton); }
    void addFiles(const QStringList &files)
    {
        nextFiles = files;
        click("buttonAddFiles");
    }
    void chooseFolder(const QString &folder)
    {
        nextFolder = folder;
        click("buttonOutputFolder");
    }
    void setFormat(int format, int dpi = 0)
    {
        child<QComboBox>("formatCombo")->setCurrentIndex(format);
        if (dpi > 0)
            child<QSpinBox>("spinDpi")->setValue(dpi);
    }
    // Start, then wait until the run has ended and the dialog has heard of it.
    bool runToEnd()
    {
        click("buttonStart");
        return waitUntil([this] {
            return !dialog.isRunning() && child("buttonAddFiles")->isEnabled();
        });
    }
    QStringList itemTexts()
    {
        QStringList texts;
        auto *list = child<QListWidget>("listFiles");
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    BatchDialog dialog;
    QStringList nextFiles;
    QString nextFolder;
    QStringList warnings;
};

struct BatchDialogTest : ::testing::Test
{
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() { QSettings("tessarin_config", "project_config").clear(); }
};

} // namespace

// Three pictures into EPS files: each inked as its picture is dark, the document's own picture
// back afterwards, and the project saved as before, byte for byte.
TEST_F(BatchDialogTest, AppliesTheDocumentToThreePicturesAndGivesItsPictureBack)
{
    BatchScene scene;
    // The canvas shows the document, and paints all through the run as it does when the user
    // moves over it. Its first frame sets the shown picture's opacity, which the project keeps.
    vGLWidget *canvas = scene.f.canvas.get();
    int frames = 0;
    QObject::connect(canvas, &QOpenGLWidget::frameSwapped, canvas, [&frames] { ++frames; });
    canvas->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas));
    ASSERT_TRUE(waitUntil([&frames] { return frames > 0; }));
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, canvas, [canvas] { canvas->update(); });

    const QString before = batchArtifact("before.kvrx");
    ASSERT_TRUE(scene.f.handler->writeProjectFile(before));

    const QString inputs = artifactFolder("inputs-three");
    const QStringList files{inputs + "/a.png", inputs + "/b.png", inputs + "/c.png"};
    ASSERT_TRUE(halvesPicture(-1).save(files[0]));
    ASSERT_TRUE(halvesPicture(+1).save(files[1]));
    ASSERT_TRUE(halvesPicture(0).save(files[2]));
    QVector<QByteArray> sums;
    for (const QString &file : files)
        sums << sha256(file);
    const QString out = artifactFolder("eps");

    ShownDialog shown(scene);
    shown.addFiles(files);
    shown.chooseFolder(out);
    shown.setFormat(ExportContext::EPS);
    QStringList seen;
    QObject::connect(shown.dialog.batchThread(), &BatchThread::startRender, &shown.dialog,
                     [&](int) { seen += shown.itemTexts(); }, Qt::QueuedConnection);

    // Everything the run could write to: home and the temporary folder (both moved under the
    // artifacts around the chosen folder), the process's own configuration folders, the inputs'
    // folder, and the working folder itself.
    const QString ownRoot = artifactFolder("own-home");
    const QStringList roots{
        QFileInfo(out).path(),
        QFileInfo(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).path(),
        inputs};
    std::unique_ptr<OwnHomeAndTemp> homeAndTemp = std::make_unique<OwnHomeAndTemp>(ownRoot);
    const QStringList listed = treeListing(roots);
    const QStringList listedHere = treeListing({QDir::currentPath()}, 1);

    painter.start(15);
    const int framesBefore = frames;
    ASSERT_TRUE(shown.runToEnd());
    painter.stop();
    EXPECT_GT(frames, framesBefore) << "the canvas painted while the batch ran";
    const QStringList written = writtenBetween(listed, treeListing(roots)) +
                                writtenBetween(listedHere, treeListing({QDir::currentPath()}, 1));
    homeAndTemp.reset();
    // Besides the outputs, only the program's own settings (the dialog keeps its choices at
    // Start) and its log may change, and the GL driver keeps its shader cache for the canvas.
    const QStringList own{QSettings("tessarin_config", "project_config").fileName(),
                          QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                              "/log.txt"};
    const QString shaderCache =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
        "/mesa_shader_cache/";
    QStringList outputs;
    QStringList outside;
    for (const QString &path : written) {
        const bool folderOfOwn =
            path.endsWith('/') && std::any_of(own.begin(), own.end(), [&](const QString &file) {
                return file.startsWith(path);
            });
        if (path.startsWith(out + "/"))
            outputs << path;
        else if (!own.contains(path) && !folderOfOwn && !path.startsWith(shaderCache))
            outside << path;
    }
    EXPECT_EQ(outputs, QStringList({out + "/a.eps", out + "/b.eps", out + "/c.eps"}));
    EXPECT_TRUE(outside.isEmpty()) << "written outside the chosen folder:\n"
                                   << outside.join('\n').toStdString();

    EXPECT_TRUE(seen.contains(QStringLiteral("a.png....")));
    EXPECT_EQ(shown.itemTexts(), QStringList({"a.png ok", "b.png ok", "c.png ok"}));
    EXPECT_TRUE(shown.warnings.isEmpty()) << shown.warnings.join('\n').toStdString();

    // Nothing but the three files in the chosen folder; the inputs untouched beside them.
    EXPECT_EQ(filesIn(out), QStringList({"a.eps", "b.eps", "c.eps"}));
    EXPECT_EQ(filesIn(inputs), QStringList({"a.png", "b.png", "c.png"}));
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ(sha256(files[i]), sums[i]) << files[i].toStdString();

    if (ghostscriptInstalled()) {
        QVector<double> left;
        QVector<double> right;
        for (const char *name : {"a", "b", "c"}) {
            GsRun run;
            const QImage inked =
                renderEps(out + "/" + name + ".eps", batchArtifact(QString(name) + "-gs.png"), run);
            ASSERT_TRUE(run.ran && run.exitCode == 0) << name << run.err.constData();
            ASSERT_FALSE(inked.isNull()) << name;
            const int half = inked.width() / 2;
            left << inkShareIn(inked, QRect(0, 0, half, inked.height()));
            right << inkShareIn(inked, QRect(half, 0, inked.width() - half, inked.height()));
        }
        EXPECT_GT(left[0], right[0] + 0.05) << left[0] << " " << right[0];
        EXPECT_GT(right[1], left[1] + 0.05) << left[1] << " " << right[1];
        EXPECT_NEAR(left[2], right[2], 0.05);
        EXPECT_GT(left[2], 0.0);
    }

    // The document's own picture is back, put there once, and everything renders again.
    EXPECT_EQ(scene.ownPicture(), scene.picture);
    EXPECT_EQ(shown.dialog.batchThread()->restoreCount(), 1);
    scene.render();
    const QString after = batchArtifact("after.kvrx");
    ASSERT_TRUE(scene.f.handler->writeProjectFile(after));
    EXPECT_EQ(fileBytes(after), fileBytes(before));
}

// A PNG at 100 dpi has the size File > Export gives the page at 100 dpi.
TEST_F(BatchDialogTest, PicturesAreWrittenAtTheExportSizeOfTheirResolution)
{
    BatchScene scene;
    const QString inputs = artifactFolder("inputs-png");
    ASSERT_TRUE(halvesPicture(-1).save(inputs + "/a.png"));
    const QString out = artifactFolder("png");
    ShownDialog shown(scene);
    shown.addFiles({inputs + "/a.png"});
    shown.chooseFolder(out);
    shown.setFormat(ExportContext::PNG, 100);
    EXPECT_TRUE(shown.child<QSpinBox>("spinDpi")->isVisible());
    ASSERT_TRUE(shown.runToEnd());
    EXPECT_EQ(shown.itemTexts(), QStringList({"a.png ok"}));

    const QString exported = batchArtifact("export-100dpi.png");
    ASSERT_TRUE(scene.f.handler->exportProject(exported, ExportContext::PNG, 100));
    const QSize size = QImageReader(out + "/a.png").size();
    EXPECT_EQ(size, QImageReader(exported).size());
    EXPECT_FALSE(size.isEmpty());

    // ImageMagick reads the same size, and the resolution the file was asked for.
    QProcess identify;
    identify.start(QStringLiteral("identify"),
                   {QStringLiteral("-format"), QStringLiteral("%w %h %x %y %U"), out + "/a.png"});
    ASSERT_TRUE(identify.waitForFinished(60000));
    ASSERT_EQ(identify.exitCode(), 0) << identify.readAllStandardError().toStdString();
    const QStringList words =
        QString::fromLocal8Bit(identify.readAllStandardOutput()).simplified().split(' ');
    ASSERT_EQ(words.size(), 5) << words.join(' ').toStdString();
    EXPECT_EQ(QSize(words[0].toInt(), words[1].toInt()), size);
    // PNG keeps dots per metre, which ImageMagick gives per centimetre.
    const double perInch = words[4] == QLatin1String("PixelsPerCentimeter") ? 2.54 : 1.0;
    EXPECT_NEAR(words[2].toDouble() * perInch, 100.0, 0.05) << words.join(' ').toStdString();
    EXPECT_NEAR(words[3].toDouble() * perInch, 100.0, 0.05) << words.join(' ').toStdString();
}

// Close while ten files wait: the render of the file in hand is broken off at its next stroke
// rather than finished, no further file is begun, the document's own picture is put back exactly
// once, and the thread is over before the dialog goes. One template holds the first file's render
// at a gate that only a break-off opens, so what the close does is seen however long the render
// would take on the machine; a watch opens the gate after a bound that tells a close that waits
// for the render from a slow machine, so that such a close fails instead of hanging.
TEST_F(BatchDialogTest, CloseDuringTenFilesBreaksTheRenderOffAndGivesThePictureBackOnce)
{
    QStringList problems;
    static QStringList *sink = nullptr;
    sink = &problems;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (sink && text.contains(QLatin1String("QThread: Destroyed")))
                sink->append(text);
        });
    {
        Gate gate;
        auto *held = new PassHoldingLinear;
        BatchScene scene(held);
        const QString inputs = artifactFolder("inputs-ten");
        QStringList files;
        for (int i = 0; i < 10; ++i) {
            files << inputs + QStringLiteral("/p%1.png").arg(i);
            ASSERT_TRUE(halvesPicture(i % 3 - 1).save(files.last()));
        }
        const QString out = artifactFolder("ten");
        int started = 0;
        int finished = 0;
        bool watchOpened = false;
        {
            ShownDialog shown(scene);
            shown.addFiles(files);
            shown.chooseFolder(out);
            // Counted on this thread: a signal spy would record on the batch thread, beside
            // this thread's reads. The context object makes the connections queued.
            QObject here;
            int done = 0;
            QObject::connect(shown.dialog.batchThread(), &BatchThread::startRender, &here,
                             [&started] { ++started; });
            QObject::connect(shown.dialog.batchThread(), &BatchThread::finishedRender, &here,
                             [&done] { ++done; });
            // Set while no pass runs: the scene's render is over and the batch not started.
            held->gate = &gate;
            shown.click("buttonStart");
            ASSERT_TRUE(
                QTest::qWaitFor([&gate] { return gate.isInside(); }, 60000 * SanitizerTimeFactor))
                << "the first file's render never reached the held template";

            std::mutex watchMutex;
            std::condition_variable watchWake;
            bool closed = false;
            std::thread watch([&] {
                std::unique_lock<std::mutex> lock(watchMutex);
                if (!watchWake.wait_for(lock, std::chrono::seconds(60 * SanitizerTimeFactor),
                                        [&closed] { return closed; })) {
                    watchOpened = true;
                    gate.openGate();
                }
            });
            shown.click("buttonClose");
            {
                std::lock_guard<std::mutex> lock(watchMutex);
                closed = true;
            }
            watchWake.notify_all();
            watch.join();
            gate.openGate();
            EXPECT_FALSE(watchOpened)
                << "the close waited for the render instead of breaking it off";
            EXPECT_EQ(held->brokenOff.load(), 1);
            EXPECT_FALSE(shown.dialog.isRunning());
            EXPECT_FALSE(shown.dialog.isVisible());
            EXPECT_EQ(shown.dialog.batchThread()->restoreCount(), 1);
            QCoreApplication::processEvents();
            EXPECT_EQ(shown.dialog.batchThread()->restoreCount(), 1);
            const QStringList written = shown.dialog.batchThread()->writtenFiles();
            EXPECT_TRUE(written.isEmpty()) << written.join(' ').toStdString();
            finished = done;
        }
        // The signals the thread sent are all delivered by now: one file begun, none finished.
        EXPECT_EQ(started, 1);
        EXPECT_EQ(finished, 0);
        EXPECT_EQ(scene.ownPicture(), scene.picture);
        // No file is left, not even half written.
        EXPECT_TRUE(filesIn(out).isEmpty()) << filesIn(out).join(' ').toStdString();
        scene.render();
    }
    qInstallMessageHandler(previous);
    sink = nullptr;
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

TEST_F(BatchDialogTest, BadInputsFailTheirItemAndTheBatchGoesOn)
{
    BatchScene scene;
    const QString inputs = artifactFolder("inputs-bad");
    QByteArray good;
    {
        QBuffer buffer(&good);
        buffer.open(QIODevice::WriteOnly);
        halvesPicture(0).scaled(62, 88).save(&buffer, "PNG");
    }
    ASSERT_TRUE(writeFileBytes(inputs + "/truncated.png", good.left(good.size() / 2)));
    ASSERT_TRUE(writeFileBytes(inputs + "/huge.png", blackGreyPng(40000, 40000)));
    ASSERT_EQ(mkfifo(QFile::encodeName(inputs + "/fifo.png").constData(), 0600), 0);
    ASSERT_TRUE(QDir(inputs).mkdir("folder.png"));
    ASSERT_TRUE(writeFileBytes(inputs + "/good.png", good));
    const QString out = artifactFolder("bad");

    ShownDialog shown(scene);
    shown.addFiles({inputs + "/truncated.png", inputs + "/huge.png", inputs + "/fifo.png",
                    inputs + "/folder.png", inputs + "/good.png"});
    shown.chooseFolder(out);
    shown.setFormat(ExportContext::PNG, 20);
    ASSERT_TRUE(shown.runToEnd());
    const QStringList texts = shown.itemTexts();
    ASSERT_EQ(texts.size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(texts[i].contains(QLatin1String("failed"))) << texts[i].toStdString();
    EXPECT_EQ(texts[4], QStringLiteral("good.png ok"));
    EXPECT_EQ(filesIn(out), QStringList({"good.png"}));
    EXPECT_EQ(scene.ownPicture(), scene.picture);
}

// Output names never meet an input or another output, nor a file already there.
TEST(BatchOutputNames, NumberedNamesNeverOverwriteAnInputOrAnOutput)
{
    const QString folder = artifactFolder("names");
    ASSERT_TRUE(writeFileBytes(folder + "/a.png", "input"));
    ASSERT_TRUE(writeFileBytes(folder + "/a.jpg", "input"));
    ASSERT_TRUE(writeFileBytes(folder + "/old.eps", "kept"));
    struct Case
    {
        QStringList inputs;
        QString suffix;
        QStringList expected;
    };
    const QString other = QStringLiteral("/elsewhere/");
    const Case cases[] = {
        // Two inputs of one base name.
        {{other + "a.png", other + "a.jpg"}, "eps", {"a.eps", "a_2.eps"}},
        // The input folder as output, in the inputs' own format.
        {{folder + "/a.png", folder + "/a.jpg"}, "png", {"a_2.png", "a_3.png"}},
        // A file already in the folder is left alone.
        {{other + "old.png"}, "eps", {"old_2.eps"}},
        // Only the base name of an input counts.
        {{"../../x/../b.png"}, "eps", {"b.eps"}},
    };
    for (const Case &c : cases) {
        QSet<QString> inputs;
        for (const QString &input : c.inputs)
            inputs.insert(QFileInfo(input).absoluteFilePath());
        QSet<QString> taken;
        QStringList names;
        for (const QString &input : c.inputs) {
            const QString path = batchOutputPath(folder, input, c.suffix, inputs, taken);
            EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
            names << QFileInfo(path).fileName();
        }
        EXPECT_EQ(names, c.expected) << c.inputs.join(' ').toStdString();
    }
}

// The input folder as output, PNG: the sources stay as they were and the outputs are numbered.
TEST_F(BatchDialogTest, TheInputFolderAsOutputKeepsTheSources)
{
    BatchScene scene;
    const QString folder = artifactFolder("same-folder");
    ASSERT_TRUE(halvesPicture(-1).scaled(124, 175).save(folder + "/a.png"));
    ASSERT_TRUE(halvesPicture(+1).scaled(124, 175).save(folder + "/a.jpg"));
    const QByteArray png = sha256(folder + "/a.png");
    const QByteArray jpg = sha256(folder + "/a.jpg");
    ShownDialog shown(scene);
    shown.addFiles({folder + "/a.png", folder + "/a.jpg"});
    shown.chooseFolder(folder);
    shown.setFormat(ExportContext::PNG, 20);
    ASSERT_TRUE(shown.runToEnd());
    EXPECT_EQ(shown.itemTexts(), QStringList({"a.png ok", "a.jpg ok"}));
    EXPECT_EQ(sha256(folder + "/a.png"), png);
    EXPECT_EQ(sha256(folder + "/a.jpg"), jpg);
    EXPECT_EQ(filesIn(folder), QStringList({"a.jpg", "a.png", "a_2.png", "a_3.png"}));
}

// A folder typed into the field (with a stray space) takes the output; the field is locked while
// the batch runs, as the button beside it is.
TEST_F(BatchDialogTest, AFolderTypedIntoTheFieldTakesTheOutput)
{
    BatchScene scene;
    const QString inputs = artifactFolder("inputs-typed");
    const QString out = artifactFolder("typed-output");
    ASSERT_TRUE(halvesPicture(-1).scaled(124, 175).save(inputs + "/a.png"));
    ShownDialog shown(scene);
    shown.addFiles({inputs + "/a.png"});
    auto *field = shown.child<QLineEdit>("editOutputFolder");
    ASSERT_TRUE(field);
    EXPECT_FALSE(field->isReadOnly());
    field->setFocus();
    QTest::keyClicks(field, out + " ");
    EXPECT_EQ(shown.dialog.outputFolder(), out);
    shown.setFormat(ExportContext::PNG, 20);
    bool lockedWhileRunning = false;
    QObject::connect(
        shown.dialog.batchThread(), &BatchThread::startRender, &shown.dialog,
        [&](int) { lockedWhileRunning = !field->isEnabled(); }, Qt::QueuedConnection);
    ASSERT_TRUE(shown.runToEnd());
    EXPECT_TRUE(shown.warnings.isEmpty()) << shown.warnings.join(' ').toStdString();
    EXPECT_EQ(shown.itemTexts(), QStringList({"a.png ok"}));
    EXPECT_EQ(filesIn(out), QStringList({"a.png"}));
    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_TRUE(field->isEnabled());
}

// A missing, unwritable or not-a-folder output: a message, and nothing starts.
TEST_F(BatchDialogTest, AnOutputFolderThatCannotTakeTheFilesIsRefused)
{
    BatchScene scene;
    const QString inputs = artifactFolder("inputs-refused");
    ASSERT_TRUE(halvesPicture(0).scaled(62, 88).save(inputs + "/a.png"));
    const QString missing = inputs + "/not-there";
    const QString notAFolder = inputs + "/a.png";
    // /proc takes no new files, whoever asks.
    for (const QString &folder : {QString(), missing, notAFolder, QStringLiteral("/proc")}) {
        ShownDialog shown(scene);
        shown.addFiles({inputs + "/a.png"});
        shown.dialog.setOutputFolder(folder);
        QSignalSpy started(shown.dialog.batchThread(), &QThread::started);
        shown.click("buttonStart");
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.warnings.size(), 1) << folder.toStdString();
        EXPECT_TRUE(started.isEmpty()) << folder.toStdString();
        EXPECT_FALSE(shown.dialog.isRunning());
        EXPECT_TRUE(shown.child("buttonStart")->isEnabled());
        EXPECT_EQ(shown.itemTexts(), QStringList({"a.png"}));
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
    EXPECT_EQ(filesIn(inputs), QStringList({"a.png"}));
}

// Stored settings: bad values give the defaults (EPS, 300 dpi); formats from JPEG on show the
// resolution; Start writes both keys; the Stop button works only while a batch runs.
TEST_F(BatchDialogTest, SettingsAreReadWithDefaultsAndWrittenAtStart)
{
    struct Case
    {
        QVariant format;
        QVariant dpi;
        int expectedFormat;
        int expectedDpi;
    };
    const Case cases[] = {
        {5, 100, 5, 100},   {1, 2400, 1, 2400}, {7, 0, 2, 300},     {-1, -5, 2, 300},
        {0, 2401, 2, 300},  {3, "x", 2, 300},   {"abc", 72, 2, 72}, {QVariant(), QVariant(), 2, 300},
    };
    BatchScene scene;
    for (const Case &c : cases) {
        BatchDialogTest::clear();
        {
            QSettings store("tessarin_config", "project_config");
            if (c.format.isValid())
                store.setValue("format_ix", c.format);
            if (c.dpi.isValid())
                store.setValue("batch_dpi", c.dpi);
        }
        ShownDialog shown(scene);
        EXPECT_EQ(shown.child<QComboBox>("formatCombo")->currentIndex(), c.expectedFormat)
            << c.format.toString().toStdString();
        EXPECT_EQ(shown.child<QSpinBox>("spinDpi")->value(), c.expectedDpi)
            << c.dpi.toString().toStdString();
        EXPECT_EQ(shown.child<QSpinBox>("spinDpi")->isVisible(), c.expectedFormat >= 4);
    }

    ShownDialog shown(scene);
    for (int format = 0; format < 6; ++format) {
        shown.setFormat(format);
        EXPECT_EQ(shown.child<QSpinBox>("spinDpi")->isVisible(), format >= 4) << format;
    }
    const QString inputs = artifactFolder("inputs-settings");
    ASSERT_TRUE(halvesPicture(0).scaled(62, 88).save(inputs + "/a.png"));
    shown.addFiles({inputs + "/a.png"});
    shown.chooseFolder(artifactFolder("settings"));
    shown.setFormat(ExportContext::JPG, 30);
    EXPECT_FALSE(shown.child("buttonStop")->isEnabled());
    shown.click("buttonStart");
    EXPECT_TRUE(shown.child("buttonStop")->isEnabled());
    EXPECT_FALSE(shown.child("buttonStart")->isEnabled());
    EXPECT_FALSE(shown.child("buttonAddFiles")->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return shown.child("buttonAddFiles")->isEnabled(); }));
    EXPECT_FALSE(shown.child("buttonStop")->isEnabled());
    EXPECT_TRUE(shown.child("buttonStart")->isEnabled());
    EXPECT_EQ(shown.itemTexts(), QStringList({"a.png ok"}));
    if (configParserAvailable()) {
        EXPECT_EQ(readByConfigParser({"format_ix", "batch_dpi"}), QStringLiteral("4 30"));
    }
}

// The file dialog opens in "source_image_path" only when that folder is there, and its first
// filter lists pictures in Qt's own dialog.
TEST_F(BatchDialogTest, TheFileDialogOpensInAFolderThatIsThereAndListsPictures)
{
    {
        QSettings("tessarin_config", "project_config")
            .setValue("source_image_path", "/no/such/folder/anywhere");
    }
    EXPECT_EQ(BatchDialog::startFolder(), QDir::homePath());
    const QString folder = artifactFolder("dialog-folder");
    {
        QSettings("tessarin_config", "project_config").setValue("source_image_path", folder);
    }
    EXPECT_EQ(BatchDialog::startFolder(), folder);

    ASSERT_TRUE(halvesPicture(0).scaled(8, 8).save(folder + "/one.png"));
    ASSERT_TRUE(halvesPicture(0).scaled(8, 8).save(folder + "/two.jpg"));
    ASSERT_TRUE(writeFileBytes(folder + "/notes.txt", "text"));
    QFileDialog dialog(nullptr, "Load image", folder, BatchDialog::fileFilter());
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.show();
    auto *view = dialog.findChild<QListView *>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    // The pictures are listed and can be picked; the text file is not offered.
    const auto offered = [view] {
        QStringList names;
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            if (model->flags(index) & Qt::ItemIsEnabled)
                names << index.data().toString();
        }
        names.sort();
        return names;
    };
    EXPECT_TRUE(waitUntil([&] { return offered().size() >= 2; }, 5000));
    EXPECT_EQ(offered(), QStringList({"one.png", "two.jpg"}));
    dialog.reject();
}

// Actions > Apply To Files opens the batch dialog.
TEST_F(BatchDialogTest, ApplyToFilesOpensTheBatchDialog)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    MainWindow window;
    bool opened = false;
    auto watch = answerModal<BatchDialog>([&](BatchDialog *dialog) {
        opened = dialog->findChild<QPushButton *>(QStringLiteral("buttonStart")) != nullptr;
        dialog->reject();
    });
    auto *action = window.findChild<QAction *>(QStringLiteral("actionApply_to_files"));
    ASSERT_NE(action, nullptr);
    action->setEnabled(true);
    action->trigger();
    EXPECT_TRUE(watch->answered);
    EXPECT_TRUE(opened);
}
