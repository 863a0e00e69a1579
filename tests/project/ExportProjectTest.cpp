#include "ProjectFixture.h"

#include "model/ExportContext.h"
#include "panels/JpegDialog.h"
#include "project/ExportProject.h"
#include "strokes/StrokesGroupData.h"
#include "tests/support/TestArtifacts.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

// Runs `act` on the dialog the next call opens, as a user would answer it. Only once the dialog's
// own event loop runs: the call may run events before it opens the dialog, and the dialog shows
// before its loop starts; an answer given meanwhile hides the dialog without ending a loop, and
// the loop then waits for an answer that never comes.
template <class Dialog> void answerNextDialog(std::function<void(Dialog *)> act)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    const int callerLevel = QThread::currentThread()->loopLevel();
    QObject::connect(poll, &QTimer::timeout, [poll, act, callerLevel] {
        if (QThread::currentThread()->loopLevel() <= callerLevel)
            return;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<Dialog *>(widget);
            if (dialog && dialog->isVisible() && QApplication::activeModalWidget() == dialog) {
                poll->stop();
                poll->deleteLater();
                act(dialog);
                if (dialog->isVisible()) {
                    // An answer the dialog did not take would leave the call waiting for ever.
                    ADD_FAILURE() << "the dialog stayed open after its answer";
                    dialog->reject();
                }
                return;
            }
        }
    });
    poll->start();
}

// Chooses the file and presses the dialog's accept, as a user would. The name goes into the name
// field directly: selectFile leaves that field alone while it has the keyboard focus (and whether
// the shown dialog has it depends on the window system's timing), and the dialog then takes the
// folder as the answer and stays open. Typing the path would open the name completer's popup,
// which takes the Return.
void chooseFile(QFileDialog *dialog, const QString &path)
{
    const QFileInfo info(path);
    dialog->setDirectory(info.absolutePath());
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(info.fileName());
    // Public in QDialog only; the call still reaches the file dialog's own accept, which checks
    // the name.
    static_cast<QDialog *>(dialog)->accept();
}

vxGraphics pageDocument(const QSizeF &mm, double dpi)
{
    const vxGraphics document = DocumentData::create(mm, dpi);
    LrSectionData::setSourcePict(DocumentData::model(document),
                                 PictData::create(gradientImage(), 1.0, 1.0));
    return document;
}

QString identify(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable("identify");
    if (tool.isEmpty())
        return QString();
    QProcess process;
    process.start(tool, {"-units", "PixelsPerInch", "-format", "%w %h %x", path});
    process.waitForFinished(60000);
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(ExportProject, SuffixesMapToFormatCodesInAnyCase)
{
    const std::pair<const char *, int> cases[] = {{"ai", 1},   {"AI", 1},  {"eps", 2}, {"Eps", 2},
                                                  {"pdf", 0},  {"svg", 3}, {"jpg", 4}, {"png", 5},
                                                  {"jpeg", 6}, {"", 6},    {"txt", 6}};
    for (const auto &c : cases)
        EXPECT_EQ(exportFormatOfSuffix(c.first), c.second) << c.first;
}

TEST(ExportProject, AJpegAt600DpiHasThePagesPixelsAndResolution)
{
    HandlerFixture f;
    f.install(pageDocument(QSizeF(100, 50), 72));
    const QString path = testArtifactPath("project", "page600.jpg");
    QFile::remove(path);
    EXPECT_TRUE(f.handler->exportProject(path, ExportContext::JPG, 600));
    const QImage image(path);
    EXPECT_EQ(image.size(), QSize(2358, 1179));
    EXPECT_TRUE(f.log.warnings.isEmpty());
    const QString info = identify(path);
    if (!info.isEmpty()) {
        EXPECT_EQ(info, "2358 1179 600");
    }
}

TEST(ExportProject, FormatsWithoutAWriterWriteNoFileAndSayWhy)
{
    HandlerFixture f;
    f.install(pageDocument(QSizeF(100, 50), 72));
    QTemporaryDir dir;
    for (const QString name : {"photo.jpeg", "drawing.svg", "page.pdf", "notes"}) {
        f.log.warnings.clear();
        const QString path = dir.filePath(name);
        EXPECT_FALSE(
            f.handler->exportProject(path, exportFormatOfSuffix(QFileInfo(name).suffix()), 300))
            << name.toStdString();
        EXPECT_FALSE(QFile::exists(path)) << name.toStdString();
        ASSERT_EQ(f.log.warnings.size(), 1) << name.toStdString();
        EXPECT_TRUE(f.log.warnings.first().contains(name)) << name.toStdString();
    }
}

TEST(ExportProject, AnUnwritableTargetIsReportedWithItsName)
{
    HandlerFixture f;
    f.install(pageDocument(QSizeF(100, 50), 72));
    QTemporaryDir dir;
    EXPECT_FALSE(f.handler->exportProject(dir.filePath("none/art.eps"), ExportContext::EPS, -1));
    EXPECT_FALSE(f.handler->exportProject(dir.filePath("none/art.png"), ExportContext::PNG, 72));
    ASSERT_EQ(f.log.warnings.size(), 2);
    EXPECT_TRUE(f.log.warnings.at(0).contains("art.eps"));
    EXPECT_TRUE(f.log.warnings.at(1).contains("art.png"));
    EXPECT_TRUE(f.handler->exportProject(dir.filePath("art.ai"), ExportContext::AI, -1));
    EXPECT_TRUE(fileBytes(dir.filePath("art.ai")).startsWith("%!PS-Adobe-3.0\n"));
}

TEST(ExportProject, TheResolutionDialogIsAskedWhenNoneIsGivenAndCancelWritesNothing)
{
    HandlerFixture f;
    f.install(pageDocument(QSizeF(100, 50), 72));
    QSettings("ui", "values").setValue("resolution", 144);
    QTemporaryDir dir;
    answerNextDialog<JpegDialog>([](JpegDialog *d) { d->reject(); });
    EXPECT_FALSE(f.handler->exportProject(dir.filePath("a.png"), ExportContext::PNG, -1));
    EXPECT_FALSE(QFile::exists(dir.filePath("a.png")));
    EXPECT_TRUE(f.log.warnings.isEmpty());

    answerNextDialog<JpegDialog>([](JpegDialog *d) {
        EXPECT_EQ(d->resolutionBox()->value(), 144);
        d->resolutionBox()->setValue(36);
        d->accept();
    });
    EXPECT_TRUE(f.handler->exportProject(dir.filePath("b.png"), ExportContext::PNG, -1));
    EXPECT_EQ(QImage(dir.filePath("b.png")).size(), QSize(141, 70));
    EXPECT_EQ(QSettings("ui", "values").value("resolution").toInt(), 36);
}

TEST(ExportProject, TheExportDialogRemembersTheFolderOfTheLastFile)
{
    HandlerFixture f;
    f.install(pageDocument(QSizeF(100, 50), 72));
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("out");
    const QString target = dir.filePath("out/art.eps");
    answerNextDialog<QFileDialog>([target](QFileDialog *d) {
        EXPECT_EQ(d->nameFilters().size(), 4);
        chooseFile(d, target);
    });
    f.handler->exportProject();
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(ExportSettings::exportPath(), QFileInfo(target).absolutePath());

    answerNextDialog<QFileDialog>([target](QFileDialog *d) {
        EXPECT_EQ(d->directory().absolutePath(), QFileInfo(target).absolutePath());
        d->reject();
    });
    f.handler->exportProject();
}

TEST(ExportProject, TheExportAsksForTheFileInTheLastFolder)
{
    HandlerFixture f;
    f.install(pageDocument(QSizeF(100, 50), 72));
    QTemporaryDir dir;
    ExportSettings::setExportPath(dir.path());
    QString answer;
    QStringList folders;
    vProjectAskers askers;
    askers.warn = [&f](const QString &text) { f.log.warnings.append(text); };
    askers.askExportPath = [&](QWidget *, const QString &folder) {
        folders << folder;
        return answer;
    };
    f.handler->setAskers(askers);

    f.handler->exportProject(); // rejected: nothing written, the folder kept
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    QDir(dir.path()).mkdir("sub");
    answer = dir.filePath("sub/art.ai");
    f.handler->exportProject();
    EXPECT_TRUE(fileBytes(answer).startsWith("%!PS-Adobe-3.0\n"));
    f.handler->exportProject();
    EXPECT_EQ(folders, QStringList({dir.path(), dir.path(), dir.filePath("sub")}));
    EXPECT_TRUE(f.log.warnings.isEmpty());
}

// The export dialog says what it is for, opens beside the project rather than where another
// project's artwork went, and starts on the type exported last (the typed suffix counts, not the
// filter that happened to be shown).
TEST(ExportProject, TheExportDialogIsTitledOpensBesideTheProjectAndOffersTheLastType)
{
    HandlerFixture f;
    QTemporaryDir dir;
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath("first/out") && root.mkpath("second") && root.mkpath("elsewhere"));
    ExportSettings::setExportPath(root.filePath("elsewhere"));
    ExportSettings::setExportProject(root.filePath("other/other.kvrx"));
    ExportSettings::setExportFilter(QString());
    ASSERT_TRUE(f.installAndSave(root.filePath("first/road.kvrx")));

    struct Seen
    {
        QString title;
        QString folder;
        QString filter;
    };
    const auto exportAs = [&](const QString &file) {
        Seen seen;
        answerNextDialog<QFileDialog>([&](QFileDialog *d) {
            seen = {d->windowTitle(), d->directory().absolutePath(), d->selectedNameFilter()};
            if (file.isEmpty())
                d->reject();
            else
                chooseFile(d, file);
        });
        f.handler->exportProject();
        return seen;
    };

    const Seen first = exportAs(root.filePath("first/out/art.eps"));
    EXPECT_EQ(first.title, "Export");
    EXPECT_EQ(first.folder, root.filePath("first"));
    EXPECT_EQ(first.filter, "Adobe Illustrator (*.ai)");
    EXPECT_GT(QFileInfo(root.filePath("first/out/art.eps")).size(), 0);

    // The same project again: where its last export went, on that export's type.
    const Seen again = exportAs(QString());
    EXPECT_EQ(again.title, "Export");
    EXPECT_EQ(again.folder, root.filePath("first/out"));
    EXPECT_EQ(again.filter, "PostScript (*.eps)");

    // Another project: beside it, still on the type last exported.
    ASSERT_TRUE(f.handler->writeProjectFile(root.filePath("second/next.kvrx")));
    const Seen other = exportAs(QString());
    EXPECT_EQ(other.folder, root.filePath("second"));
    EXPECT_EQ(other.filter, "PostScript (*.eps)");
    EXPECT_TRUE(f.log.warnings.isEmpty()) << f.log.warnings.join('\n').toStdString();
}

TEST(ExportProject, SaveImageAnswersWhetherItWrote)
{
    HandlerFixture f;
    const vxGraphics document = pageDocument(QSizeF(100, 50), 72);
    f.install(document);
    const vxGraphics model = DocumentData::model(document);
    const vxGraphics group = StrokesGroupData::create();
    groupOf(model)->appendChild(group);
    // A layer outside any document: it has no picture of its own and inherits none (a document
    // always holds one).
    const vxGraphics bare = LrSectionData::create(QStringLiteral("bare"));

    QTemporaryDir dir;
    QString answer;
    int questions = 0;
    vProjectAskers askers;
    askers.warn = [&f](const QString &text) { f.log.warnings.append(text); };
    askers.askImagePath = [&](QWidget *) {
        ++questions;
        return answer;
    };
    f.handler->setAskers(askers);

    struct Case
    {
        const char *name;
        vxGraphics selected;
        QString answer;
        bool asked;
        bool written;
        int warnings;
    };
    const Case cases[] = {
        {"a strokes group", group, dir.filePath("a.png"), false, false, 0},
        {"nothing selected", vxGraphics(), dir.filePath("a.png"), false, false, 0},
        {"the dialog rejected", model, QString(), true, false, 0},
        {"the layer's picture written", model, dir.filePath("source.png"), true, true, 0},
        {"a folder that does not exist", model, dir.filePath("none/source.png"), true, false, 1},
        {"a layer without a picture", bare, dir.filePath("bare.png"), true, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.canvas->selectObjects(
            c.selected ? QList<TGraphicsBase>{c.selected} : QList<TGraphicsBase>{}, false);
        answer = c.answer;
        questions = 0;
        f.log.warnings.clear();
        EXPECT_EQ(f.handler->saveImage(), c.written);
        EXPECT_EQ(questions, c.asked ? 1 : 0);
        EXPECT_EQ(QFile::exists(c.answer), c.written);
        ASSERT_EQ(f.log.warnings.size(), c.warnings);
        if (c.warnings > 0) {
            EXPECT_TRUE(f.log.warnings.first().contains(QFileInfo(c.answer).fileName()));
        }
    }
    EXPECT_EQ(QImage(dir.filePath("source.png")).size(), QSize(64, 64));
}

TEST(ExportProject, TheImageDialogAsksForAPng)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("source.png");
    answerNextDialog<QFileDialog>([path](QFileDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Save Image");
        EXPECT_EQ(d->nameFilters(), QStringList({"Portable Network Graphics (*.png)"}));
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        chooseFile(d, path);
    });
    EXPECT_EQ(ExportDialogs::askImagePath(nullptr), path);
    answerNextDialog<QFileDialog>([](QFileDialog *d) { d->reject(); });
    EXPECT_EQ(ExportDialogs::askImagePath(nullptr), QString());
}

// A name typed without a suffix takes that of the filter the user chose in the dialog; a typed
// suffix stays.
TEST(ExportProject, ANameWithoutASuffixTakesTheChosenFiltersSuffix)
{
    QSettings("ui", "values").setValue("resolution", 36);
    const struct
    {
        const char *typed;
        int filterSteps; // presses of the down key on the filter box
        const char *written;
    } cases[] = {
        {"portrait", 1, "portrait.eps"},
        {"page", 2, "page.png"},
        {"art", 0, "art.ai"},
        {"photo", 3, "photo.jpg"},
        {"kept.eps", 2, "kept.eps"},
    };
    for (const auto &c : cases) {
        HandlerFixture f;
        f.install(pageDocument(QSizeF(100, 50), 72));
        QTemporaryDir dir;
        ExportSettings::setExportPath(dir.path());
        // The presses count from the first type: none was exported before.
        ExportSettings::setExportFilter(QString());
        answerNextDialog<QFileDialog>([&](QFileDialog *d) {
            auto *filters = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(filters, nullptr);
            for (int i = 0; i < c.filterSteps; ++i)
                QTest::keyClick(filters, Qt::Key_Down);
            chooseFile(d, dir.filePath(QString::fromLatin1(c.typed)));
        });
        const QString suffix = QFileInfo(QString::fromLatin1(c.written)).suffix();
        if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg"))
            answerNextDialog<JpegDialog>([](JpegDialog *d) { d->accept(); });
        f.handler->exportProject();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  QStringList({QString::fromLatin1(c.written)}))
            << c.typed;
        EXPECT_GT(QFileInfo(dir.filePath(QString::fromLatin1(c.written))).size(), 0) << c.typed;
        EXPECT_TRUE(f.log.warnings.isEmpty())
            << c.typed << ": " << f.log.warnings.join('\n').toStdString();
    }
}

TEST(ProjectSaving, SaveAsOfANameWithoutASuffixWritesAKvrx)
{
    HandlerFixture f;
    f.install(fixtureDocument());
    vProjectAskers askers = vProjectAskers::dialogs();
    askers.warn = [&f](const QString &text) { f.log.warnings.append(text); };
    f.handler->setAskers(askers);
    QTemporaryDir dir;
    answerNextDialog<QFileDialog>([&](QFileDialog *d) { chooseFile(d, dir.filePath("astro")); });
    EXPECT_TRUE(f.handler->saveProjectAs());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"astro.kvrx"}));
    EXPECT_EQ(f.handler->currentProjectFilePath(), dir.filePath("astro.kvrx"));
    EXPECT_TRUE(f.log.warnings.isEmpty());
}

// A picture of 0 dpi has no pixels: the box does not take 0, and a 0 left in the store by an
// older version opens at the default.
TEST(ExportProject, TheResolutionDialogRefusesZero)
{
    QSettings("ui", "values").setValue("resolution", 0);
    {
        JpegDialog stored(10000, nullptr);
        EXPECT_EQ(stored.resolutionBox()->value(), 1200);
    }

    HandlerFixture f;
    f.install(pageDocument(QSizeF(100, 50), 72));
    QSettings("ui", "values").setValue("resolution", 36);
    QTemporaryDir dir;
    answerNextDialog<JpegDialog>([](JpegDialog *d) {
        QSpinBox *box = d->resolutionBox();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("0"));
        QTest::keyClick(box, Qt::Key_Return);
        if (d->isVisible())
            d->accept();
    });
    EXPECT_TRUE(f.handler->exportProject(dir.filePath("z.png"), ExportContext::PNG, -1));
    EXPECT_EQ(QImage(dir.filePath("z.png")).size(), QSize(141, 70));
    EXPECT_EQ(QSettings("ui", "values").value("resolution").toInt(), 36);
}
