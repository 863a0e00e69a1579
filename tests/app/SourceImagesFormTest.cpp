/*
 * Exercises the picture preparation dialog at two levels: built directly and driven through its
 * channel list, blur slider and buttons, then opened modally by window actions on a small
 * document. Results are judged by comparing picture handles, pixels and the (channel, blur) pair
 * stored with a picture. The thread through the tests is that preparation starts from an
 * unprocessed original, and that an untouched dialog returns the very picture it was given. The
 * fixtures replace the static file asker and clear the settings store around each test, so no real
 * file dialog opens and no start folder carries over.
 */
#include "app/SourceImagesForm.h"
#include "app/MainWindow.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <memory>

// The dialog in which a pass's picture is prepared, alone and opened by the window's Source
// Image commands.

namespace {

// Red rising to the right, green rising downwards, blue constant.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        // Integer scaling starts at 0 and stops short of 255: with a width of 60 the last column
        // gets 59 * 255 / 60 = 250. An empty size skips the loops, so there is no division by
        // zero.
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 90));
    }
    return image;
}

// Qt warnings written while it lives.
struct WarningCapture
{
    // The message handler is a plain function pointer, so the lambda can capture nothing and
    // reaches the list through the static sink. With one shared sink, only one capture may live at
    // a time. Messages of other types are swallowed meanwhile.
    WarningCapture()
    {
        sink = &lines;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &text) {
                if (type == QtWarningMsg && sink)
                    sink->append(text);
            });
    }
    ~WarningCapture()
    {
        // The former handler goes back first, and the sink is cleared before the list it points to
        // is destroyed, so no later message can write into a dead list.
        qInstallMessageHandler(previous);
        sink = nullptr;
    }
    QStringList lines;
    static inline QStringList *sink = nullptr;
    QtMessageHandler previous = nullptr;
};

// Base for the dialog tests: a temporary folder for image files, and a scripted reply in place of
// the file dialog. A test sets the reply before clicking Load; an empty one stands for a cancelled
// dialog.
struct SourceImagesFixture : ::testing::Test
{
    void SetUp() override
    {
        QSettings("tessarin_config", "project_config").clear();
        previousAsker = SourceImagesForm::askImageFile;
        // The asker is static and outlives the test, while this lambda holds the fixture's
        // address. TearDown must therefore put the former one back before the fixture is
        // destroyed.
        SourceImagesForm::askImageFile = [this](QWidget *, const QString &title,
                                                const QString &folder, const QString &filter) {
            // Each call adds three entries, so after one load the title is at index 0, the start
            // folder at 1 and the filter at 2.
            asked << title << folder << filter;
            return answer;
        };
    }
    void TearDown() override
    {
        SourceImagesForm::askImageFile = previousAsker;
        QSettings("tessarin_config", "project_config").clear();
    }
    // The image format follows from the name's suffix. The check is an EXPECT because a fatal
    // assertion cannot be used in a function that returns a value.
    QString saveImage(const QImage &image, const QString &name)
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QTemporaryDir folder;
    QString answer;
    QStringList asked;
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)>
        previousAsker;
};

TEST_F(SourceImagesFixture, OpenedOnAProcessedPictureShowsItsPairAndGivesItBackUnchanged)
{
    // The pair is channel, then blur: {2, 10} has to show up as "Green" in the list and 10 on the
    // slider.
    const vxGraphics source = PictData::create(gradient(60, 40), 1, 1);
    const vxGraphics processed = PictData::blurredCopy(source, {2, 10});
    SourceImagesForm dialog;
    dialog.setPicture(processed, PictData::processing(processed));
    EXPECT_EQ(dialog.imageForm->channelCombo->currentText(), QStringLiteral("Green"));
    EXPECT_EQ(dialog.imageForm->horizontalSlider->value(), 10);
    // Untouched, the picture is not blurred a second time.
    EXPECT_EQ(dialog.result(), processed);
    EXPECT_EQ(dialog.imageForm->imageLabel->pixmap(Qt::ReturnByValue).size(), QSize(60, 40));

    // A change processes it: the blue channel is one flat grey here.
    dialog.imageForm->channelCombo->setCurrentIndex(3);
    // Only the channel was changed, so the blur of 10 stays and the new pair is (3, 10).
    const vxGraphics blue = dialog.result();
    ASSERT_NE(blue, processed);
    EXPECT_EQ(PictData::processing(blue), qMakePair(3, 10));
    EXPECT_EQ(PictData::hResolution(blue), 1.0);
}

// Sharp edges in every channel, which a second blur or a dropped channel visibly changes.
QImage checker(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        // Squares of 8 pixels: at (8, 0) the sum 1 + 0 is odd and gives the first colour, at (8,
        // 8) the sum 1 + 1 is even and gives the second.
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, ((x / 8 + y / 8) & 1) ? qRgb(230, 40, 120) : qRgb(20, 200, 60));
    }
    return image;
}

// Brings pictures to one pixel format before comparison, since QImage counts images of different
// formats as unequal even when their colours match.
QImage argb(const vxGraphics &picture)
{
    return PictData::image(picture).convertToFormat(QImage::Format_ARGB32);
}

TEST_F(SourceImagesFixture, APreparedPictureIsPreparedAgainFromItsOriginal)
{
    const vxGraphics original = PictData::create(checker(64, 48), 1, 1);
    vxGraphics prepared;
    {
        // This dialog is gone before the next one opens, so the way back to the original has to
        // come with the prepared picture and not from the dialog's own state.
        SourceImagesForm dialog;
        dialog.setPicture(original, {0, 0});
        dialog.imageForm->horizontalSlider->setValue(10);
        dialog.imageForm->channelCombo->setCurrentIndex(2);
        prepared = dialog.result();
    }
    ASSERT_TRUE(prepared);
    EXPECT_EQ(PictData::processing(prepared), qMakePair(2, 10));
    EXPECT_EQ(ImageForm::originalOf(prepared), original);

    // Opened on the prepared picture: untouched it comes back as it is; each change starts from
    // the original, never from the blurred green copy.
    SourceImagesForm dialog;
    dialog.setPicture(prepared, PictData::processing(prepared));
    EXPECT_EQ(dialog.result(), prepared);
    // The order matters: the last entry, no channel and no blur, leaves the dialog in the state
    // that the comparison with the original's pixels after the loop relies on.
    const struct
    {
        int channel;
        int blur;
    } changes[] = {{2, 3}, {1, 10}, {0, 6}, {0, 0}};
    for (const auto &c : changes) {
        dialog.imageForm->horizontalSlider->setValue(c.blur);
        dialog.imageForm->channelCombo->setCurrentIndex(c.channel);
        // Processes at once instead of waiting for the delayed refresh.
        dialog.imageForm->refresh();
        const vxGraphics result = dialog.result();
        ASSERT_TRUE(result);
        EXPECT_EQ(argb(result), argb(PictData::blurredCopy(original, {c.channel, c.blur})))
            << c.channel << " " << c.blur;
        // Guards the check above: if blurring the prepared copy gave the same pixels, the test
        // could not tell which picture the dialog had started from.
        EXPECT_NE(argb(result), argb(PictData::blurredCopy(prepared, {c.channel, c.blur})))
            << c.channel << " " << c.blur;
    }
    // RGB without blur is the original's own pixels, colours included.
    EXPECT_EQ(argb(dialog.result()), argb(original));
    EXPECT_EQ(dialog.imageForm->source(), original);

    // A loaded file becomes the original of what is prepared from it.
    answer = saveImage(checker(32, 32), QStringLiteral("loaded.png"));
    QTest::mouseClick(dialog.loadButton, Qt::LeftButton);
    // The source is read before the channel changes, so that the result made afterwards can be
    // traced back to exactly this handle.
    const vxGraphics loaded = dialog.imageForm->source();
    ASSERT_NE(loaded, original);
    dialog.imageForm->channelCombo->setCurrentIndex(1);
    EXPECT_EQ(ImageForm::originalOf(dialog.result()), loaded);
}

TEST_F(SourceImagesFixture, SliderAtZeroWithRgbGivesAnUnprocessedCopyAndDragsCoalesce)
{
    const vxGraphics source = PictData::create(gradient(64, 64), 1, 1);
    SourceImagesForm dialog;
    dialog.setPicture(source, {0, 4});
    ImageForm *form = dialog.imageForm;
    const int before = form->refreshCount();
    // Every value differs from the one before it, starting from 4, so each is a real change.
    // Setting a value in code does not emit sliderMoved while the handle is not held down, so the
    // signal is emitted by hand to imitate a drag.
    for (int value : {6, 5, 3, 1, 0}) {
        form->horizontalSlider->setValue(value);
        emit form->horizontalSlider->sliderMoved(value);
    }
    // Five moves must have processed nothing yet and left a single refresh waiting, which then
    // raises the count by exactly one.
    EXPECT_EQ(form->refreshCount(), before);
    EXPECT_TRUE(form->refreshPending());
    EXPECT_TRUE(QTest::qWaitFor([form] { return !form->refreshPending(); }, 1000));
    EXPECT_EQ(form->refreshCount(), before + 1);
    const vxGraphics copy = dialog.result();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, source);
    EXPECT_EQ(PictData::image(copy).convertToFormat(QImage::Format_ARGB32),
              PictData::image(source).convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(PictData::processing(copy), qMakePair(0, 0));

    // A result asked for during a drag is the one the last move shows.
    form->horizontalSlider->setValue(2);
    emit form->horizontalSlider->sliderMoved(2);
    // There is no wait here: the result has to take in the pending move by itself, or it would
    // still carry the blur of 0.
    EXPECT_EQ(PictData::processing(dialog.result()), qMakePair(0, 2));
}

TEST_F(SourceImagesFixture, LoadStretchesToThePictureKeepingItsFactors)
{
    const vxGraphics current = PictData::create(gradient(400, 400), 2.0, 3.0);
    SourceImagesForm dialog;
    dialog.setPicture(current, {1, 3});
    // A 200 × 100 file against a 400 × 400 picture: the proportions differ, so the expected size
    // holds only if each side is stretched on its own, by 2 and by 4.
    answer = saveImage(gradient(200, 100), QStringLiteral("small.png"));
    QTest::mouseClick(dialog.loadButton, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], QStringLiteral("Load image"));
    // Qt separates file filters with two semicolons; only the first, which the file dialog
    // preselects, is checked.
    EXPECT_EQ(asked[2].section(QStringLiteral(";;"), 0, 0),
              QStringLiteral("All Images (*.bmp *.png *.jpg)"));

    const vxGraphics loaded = dialog.imageForm->source();
    EXPECT_EQ(PictData::image(loaded).size(), QSize(400, 400));
    EXPECT_EQ(PictData::hResolution(loaded), 2.0);
    EXPECT_EQ(PictData::vResolution(loaded), 3.0);
    // The dialog was opened with {1, 3}; loading puts both controls back to zero, while the
    // picture it was opened on stays the current one.
    EXPECT_EQ(dialog.imageForm->channelCombo->currentIndex(), 0);
    EXPECT_EQ(dialog.imageForm->horizontalSlider->value(), 0);
    EXPECT_EQ(dialog.currentPicture(), current);
    // Apply untouched: an unprocessed copy of the loaded picture, factors 1.
    const vxGraphics result = dialog.result();
    ASSERT_TRUE(result);
    EXPECT_NE(result, loaded);
    EXPECT_EQ(PictData::hResolution(result), 1.0);
    EXPECT_EQ(PictData::image(result).convertToFormat(QImage::Format_ARGB32),
              PictData::image(loaded).convertToFormat(QImage::Format_ARGB32));

    // Reset then Apply delivers nothing.
    QTest::mouseClick(dialog.resetButton, Qt::LeftButton);
    // An empty result is meaningful: the window's commands take it as a request to remove the
    // link.
    EXPECT_FALSE(dialog.result());
}

TEST_F(SourceImagesFixture, UnreadableFilesWarnAndChangeNothing)
{
    const vxGraphics current = PictData::create(gradient(40, 40), 1, 1);
    SourceImagesForm dialog;
    dialog.setPicture(current, {0, 0});
    QFile whole(saveImage(gradient(300, 300), QStringLiteral("whole.png")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString truncated = folder.filePath(QStringLiteral("truncated.png"));
    {
        // The block closes the file, which writes out its buffer before the dialog reads it.
        QFile out(truncated);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The first third keeps the PNG header, so the file still looks like a picture and breaks
        // off only in its pixel data. The text file fails earlier, at recognition, and the third
        // path does not exist.
        out.write(bytes.left(bytes.size() / 3));
    }
    const QString text = folder.filePath(QStringLiteral("text.png"));
    {
        QFile out(text);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("not a picture");
    }
    for (const QString &path : {truncated, text, folder.filePath(QStringLiteral("none.png"))}) {
        // A fresh capture for each path, so a warning about one file cannot satisfy the check for
        // the next.
        WarningCapture warnings;
        answer = path;
        QTest::mouseClick(dialog.loadButton, Qt::LeftButton);
        EXPECT_TRUE(warnings.lines.contains(QStringLiteral("Can't open ") + path))
            << warnings.lines.join('|').toStdString();
        EXPECT_EQ(dialog.imageForm->source(), current) << path.toStdString();
    }
    // A cancelled file dialog changes nothing either.
    answer.clear();
    QTest::mouseClick(dialog.loadButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), current);
}

TEST_F(SourceImagesFixture, StartFolderFallsBackToHome)
{
    QSettings store("tessarin_config", "project_config");
    const QString file = saveImage(gradient(4, 4), QStringLiteral("a.png"));
    // Only a stored path that is an existing folder is used. A file, a missing folder and an empty
    // value each lead to the home folder.
    const struct
    {
        QVariant stored;
        QString expected;
    } cases[] = {
        {folder.path(), folder.path()},
        {file, QDir::homePath()},
        {folder.filePath(QStringLiteral("gone")), QDir::homePath()},
        {QString(), QDir::homePath()},
    };
    for (const auto &c : cases) {
        store.setValue("source_image_path", c.stored);
        store.sync();
        EXPECT_EQ(SourceImagesForm::startFolder(), c.expected) << c.stored.toString().toStdString();
    }
}

// ---- Opened by the window's Source Image commands ------------------------------------------

struct SourceImageActionsFixture : SourceImagesFixture
{
    // Builds three objects that differ in what they offer: a form with a source picture, a strokes
    // template inside it with no picture link of its own, and a separate form with neither
    // template nor source picture.
    void SetUp() override
    {
        SourceImagesFixture::SetUp();
        window = std::make_unique<MainWindow>();
        view = window->findChild<vGLWidget *>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        document = DocumentData::create(QSizeF(100, 100), 72);
        model = DocumentData::model(document);
        source = PictData::create(gradient(80, 60), 1, 1);
        {
            DocumentGuard::Hold hold;
            form = FreeMeshData::create(QRectF(0, 0, 50, 50));
            strokes = LinearStrokesTemplateData::create();
            form.as<GraphicsBaseData>()->appendChild(strokes);
            StrokesGroupData::fromHandle(form)->setSourcePicture(source);
            model.as<GraphicsBaseData>()->appendChild(form);
            bare = FreeMeshData::create(QRectF(60, 0, 30, 30));
            model.as<GraphicsBaseData>()->appendChild(bare);
        }
        view->setDocument(document);
        vEnvironment::instance()->setModel(model);
        emit vEnvironment::instance()->showWorkspaceRequest();
    }
    void TearDown() override
    {
        // The view is a child of the window and dies with it, so it must be used before the window
        // is reset. The base class comes last, putting back the file asker once no window is left
        // to call it.
        view->setModified(false);
        window.reset();
        SourceImagesFixture::TearDown();
    }
    // Triggers the action; the dialog it opens, if any, gets `answer` run on it.
    bool runAction(const char *name, const std::function<void(SourceImagesForm *)> &answerWith)
    {
        bool opened = false;
        // Scheduled before the trigger because a modal dialog blocks there until it closes; the
        // timer fires inside the dialog's own event loop. The callback must therefore close the
        // dialog, or the trigger does not return.
        QTimer::singleShot(50, [&] {
            auto *dialog = qobject_cast<SourceImagesForm *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            opened = true;
            answerWith(dialog);
        });
        QAction *action = window->findChild<QAction *>(QLatin1String(name));
        EXPECT_NE(action, nullptr) << name;
        // A disabled action ignores its trigger. Enabling it makes the command run, so a missing
        // dialog shows that the command itself declined and not that the action was greyed out.
        action->setEnabled(true);
        action->trigger();
        // When no dialog opened, the timer is still pending. It has to fire during this wait,
        // while the locals it holds by reference exist.
        QTest::qWait(100);
        return opened;
    }
    // The handle starts out empty, so tests can use the result directly as a yes or no for the
    // link's presence.
    vxGraphics linkOf(const vxGraphics &object, quint32 id)
    {
        vxGraphics out;
        object.as<GraphicsBaseData>()->link(id, out);
        return out;
    }

    std::unique_ptr<MainWindow> window;
    vGLWidget *view = nullptr;
    vxGraphics document, model, source, form, strokes, bare;
};

TEST_F(SourceImageActionsFixture, ContinuityOnATemplateLinksTheResultAsOneStep)
{
    // The template has no continuity picture yet, so the dialog opens on the source picture of the
    // form around it, unprocessed, which is why the channel starts at 0.
    view->selectObjects({strokes}, true);
    const bool opened = runAction("actionContinuity", [](SourceImagesForm *dialog) {
        EXPECT_EQ(dialog->imageForm->channelCombo->currentIndex(), 0);
        dialog->imageForm->channelCombo->setCurrentIndex(1);
        QTest::mouseClick(dialog->applyButton, Qt::LeftButton);
    });
    ASSERT_TRUE(opened);
    const vxGraphics linked = linkOf(strokes, 0x11000101);
    ASSERT_TRUE(linked);
    EXPECT_EQ(PictData::processing(linked), qMakePair(1, 0));
    ASSERT_EQ(view->undoStack()->count(), 1);
    EXPECT_EQ(view->undoStack()->text(0), QStringLiteral("continuity picture"));
    view->undo();
    EXPECT_FALSE(linkOf(strokes, 0x11000101));
    view->redo();
    EXPECT_TRUE(linkOf(strokes, 0x11000101));

    // Applied unchanged, nothing is recorded; Reset and Apply removes the link.
    EXPECT_TRUE(runAction("actionContinuity", [](SourceImagesForm *dialog) {
        EXPECT_EQ(dialog->imageForm->channelCombo->currentText(), QStringLiteral("Red"));
        QTest::mouseClick(dialog->applyButton, Qt::LeftButton);
    }));
    // Still one step: the untouched dialog gives back the linked picture itself, so there is no
    // change to record.
    EXPECT_EQ(view->undoStack()->count(), 1);
    EXPECT_TRUE(runAction("actionContinuity", [](SourceImagesForm *dialog) {
        QTest::mouseClick(dialog->resetButton, Qt::LeftButton);
        QTest::mouseClick(dialog->applyButton, Qt::LeftButton);
    }));
    EXPECT_FALSE(linkOf(strokes, 0x11000101));
    // Removing the link is a step of its own, the second after the first linking.
    EXPECT_EQ(view->undoStack()->count(), 2);

    // Cancel changes nothing.
    EXPECT_TRUE(runAction("actionThickness", [](SourceImagesForm *dialog) {
        dialog->imageForm->horizontalSlider->setValue(3);
        QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
    }));
    EXPECT_FALSE(linkOf(strokes, 0x11000103));
    EXPECT_EQ(view->undoStack()->count(), 2);
}

TEST_F(SourceImageActionsFixture, ChangingAPassPictureTwiceBlursTheSourceOnce)
{
    {
        DocumentGuard::Hold hold;
        // Replaces the fixture's gradient, whose smooth slopes change little under blur, so that
        // one blur and two give clearly different pixels.
        PictData::setImage(source, checker(80, 60));
    }
    view->selectObjects({strokes}, true);
    // The second round opens on the picture already blurred by 8. Its result must equal the source
    // blurred by 2 alone, and one undo must bring back the pair (0, 8).
    for (int blur : {8, 2}) {
        EXPECT_TRUE(runAction("actionBasrelief", [blur](SourceImagesForm *dialog) {
            dialog->imageForm->horizontalSlider->setValue(blur);
            dialog->imageForm->refresh();
            QTest::mouseClick(dialog->applyButton, Qt::LeftButton);
        }));
    }
    const vxGraphics linked = linkOf(strokes, 0x11000102);
    ASSERT_TRUE(linked);
    EXPECT_EQ(argb(linked), argb(PictData::blurredCopy(source, {0, 2})));
    EXPECT_EQ(view->undoStack()->count(), 2);
    view->undo();
    EXPECT_EQ(PictData::processing(linkOf(strokes, 0x11000102)), qMakePair(0, 8));
}

TEST_F(SourceImageActionsFixture, NoDialogWithoutASingleObjectThatHasASourcePicture)
{
    // Should a dialog open after all, it is rejected at once, so the test fails on the return
    // value instead of hanging in a modal loop.
    const auto never = [](SourceImagesForm *dialog) { dialog->reject(); };
    view->unselectAll(true);
    EXPECT_FALSE(runAction("actionDashes", never));
    // Two selected objects are refused even though one of them, the template, would do on its own.
    view->selectObjects({strokes, bare}, true);
    EXPECT_FALSE(runAction("actionBasrelief", never));
    view->selectObjects({bare}, true);
    EXPECT_FALSE(runAction("actionThickness", never));
    // A form with a source picture but no pass picture: the fallback is the templates' alone.
    view->selectObjects({form}, true);
    EXPECT_FALSE(runAction("actionContinuity", never));
    EXPECT_EQ(view->undoStack()->count(), 0);
}

} // namespace
