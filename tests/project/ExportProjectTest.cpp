#include "ProjectFixture.h"

#include "model/ExportContext.h"
#include "panels/JpegDialog.h"
#include "project/ExportProject.h"
#include "strokes/StrokesGroupData.h"
#include "tests/support/TestArtifacts.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>

#include <functional>

namespace {

// Runs `act` on the dialog the next call opens, as a user would answer it: it waits until the
// dialog is shown (the call may run the event loop, and so this timer, before it opens one).
template <class Dialog> void answerNextDialog(std::function<void(Dialog *)> act)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<Dialog *>(widget);
            if (dialog && dialog->isVisible()) {
                poll->stop();
                poll->deleteLater();
                act(dialog);
                return;
            }
        }
    });
    poll->start();
}

// Chooses the file and presses the dialog's accept, as a user would (typing the path would open
// the name completer's popup, which takes the Return).
void chooseFile(QFileDialog *dialog, const QString &path)
{
    dialog->selectFile(path);
    static_cast<QDialog *>(dialog)->accept(); // the file dialog's own accept checks the name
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

// Disabled: under the test display this run still waits after its dialog is answered.
TEST(ExportProject, DISABLED_SaveImageAnswersWhetherItWrote)
{
    HandlerFixture f;
    const vxGraphics document = pageDocument(QSizeF(100, 50), 72);
    f.install(document);
    const vxGraphics model = DocumentData::model(document);
    const vxGraphics group = StrokesGroupData::create();
    groupOf(model)->appendChild(group);

    f.canvas->selectObjects({group}, false);
    EXPECT_FALSE(f.handler->saveImage()); // no dialog shown: it would wait for an answer

    f.canvas->selectObjects({model}, false);
    QTemporaryDir dir;
    const QString path = dir.filePath("source.png");
    answerNextDialog<QFileDialog>([path](QFileDialog *d) { chooseFile(d, path); });
    EXPECT_TRUE(f.handler->saveImage());
    EXPECT_EQ(QImage(path).size(), QSize(64, 64));

    EXPECT_TRUE(f.log.warnings.isEmpty());
}
