// The preset properties dialog: renaming, loading, pasting and copying the preview picture, and a
// Cancel that puts back exactly what the preset had.

#include "PanelFixtures.h"

#include "model/PictData.h"
#include "presets/PresetProperties.h"
#include "presets/PresetTemplateData.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <zlib.h>

namespace {

// Pass a null image to get a preset with no stored picture at all. The tests treat that state as
// different from a preset that holds a picture, so setPreviewImage is skipped rather than called
// with a null image.
vxGraphics presetWith(const QString &caption, const QImage &picture)
{
    registerPresetKinds();
    const vxGraphics preset = PresetTemplateData::create();
    preset->caption = caption;
    if (!picture.isNull())
        PresetTemplateData::setPreviewImage(preset, picture);
    return preset;
}

QImage filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Returns an empty string when the image could not be written, so a caller can assert on the path
// before handing it to the dialog.
QString savedPng(const QTemporaryDir &dir, const QString &name, const QImage &image)
{
    const QString path = dir.filePath(name);
    return image.save(path, "PNG") ? path : QString();
}

// A small PNG whose header claims the given size; its data cannot fill it.
QByteArray pngClaiming(quint32 w, quint32 h)
{
    // Starts from a real 1 x 1 PNG and overwrites the size in its header, so the signature and
    // chunk layout stay valid while the pixel data is far too short. At 16000 x 16000 and four
    // bytes a pixel, decoding on the header's word would ask for 1,024,000,000 bytes.
    QByteArray png;
    {
        // The buffer writes into png and closes at the end of this block, before the bytes are
        // edited below.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        filled(1, 1, Qt::red).save(&buffer, "PNG");
    }
    // Signature (8), IHDR length (4) and type (4), then width and height.
    auto put = [&png](int at, quint32 value) {
        // PNG stores numbers with the high byte first, so the shift runs 24, 16, 8, 0. For 16000,
        // which is 0x3E80, the bytes written from offset 16 on are 00 00 3E 80.
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((value >> (24 - 8 * i)) & 0xff);
    };
    put(16, w);
    put(20, h);
    // The chunk checksum covers the type and the data but not the length: 4 + 13 = 17 bytes from
    // offset 12. It is stored right behind them, at 12 + 17 = 29. With the old checksum left in
    // place a decoder could refuse the header as damaged, and the claimed size would not be put to
    // the test.
    const quint32 crc = crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17);
    put(29, crc);
    return png;
}

// Wraps the dialog under test and looks its widgets up by object name, so renaming a widget in the
// form breaks these helpers at run time and not at compile time. findChild gives null for an
// unknown name, and the tests use the result without checking it.
struct Dialog
{
    explicit Dialog(const vxGraphics &preset) : dialog(preset) {}
    QLineEdit *caption() { return dialog.findChild<QLineEdit *>(QStringLiteral("captionEdit")); }
    QLabel *icon() { return dialog.findChild<QLabel *>(QStringLiteral("iconLabel")); }
    QPushButton *button(const char *name)
    {
        return dialog.findChild<QPushButton *>(QString::fromLatin1(name));
    }
    QPushButton *box(QDialogButtonBox::StandardButton which)
    {
        return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which);
    }
    PresetProperties dialog;
};

// The file chooser answers with the path for the whole of a test.
struct ChooserAnswers
{
    // The installed function captures this object and appends to its folders, so the object must
    // stay alive as long as the chooser is installed. The chooser belongs to the class and not to
    // one dialog, which is why the destructor has to take it out again.
    explicit ChooserAnswers(const QString &path)
    {
        PresetProperties::setFileChooser([this, path](QWidget *, const QString &folder) {
            folders.append(folder);
            return path;
        });
    }
    // Puts back no chooser rather than an earlier one, so two of these must not overlap. The loop
    // over unreadable files makes a new one in each pass, after the last has gone.
    ~ChooserAnswers() { PresetProperties::setFileChooser(nullptr); }
    // The start folders the dialog asked for, in the order of the requests.
    QStringList folders;
};

// A preset without a picture yields the shared empty picture here, so this alone can't show that a
// preset has none. The tests ask cachedPreviewIcon for that.
QImage previewImage(const vxGraphics &preset)
{
    return PictData::image(PresetTemplateData::previewIconOf(preset));
}

} // namespace

TEST(PresetProperties, FormShowsThePresetAndItsPicture)
{
    const vxGraphics preset = presetWith(QStringLiteral("Lines"), filled(30, 20, Qt::blue));
    Dialog d(preset);
    EXPECT_EQ(d.dialog.windowTitle(), QStringLiteral("Preset properties"));
    EXPECT_EQ(d.dialog.size(), QSize(386, 195));
    EXPECT_EQ(d.caption()->text(), QStringLiteral("Lines"));
    // The label shows a small picture at its own size, neither stretched nor padded to the label.
    EXPECT_EQ(d.icon()->pixmap(Qt::ReturnByValue).size(), QSize(30, 20));
    EXPECT_EQ(d.button("pastePixmap")->text(), QStringLiteral("Paste"));
    EXPECT_EQ(d.button("copyButton")->text(), QStringLiteral("Copy"));
    EXPECT_EQ(d.button("loadPixmap")->text(), QStringLiteral("Load pixmap"));
    // Without a picture of its own the preset shows the empty picture; none is rendered.
    const vxGraphics bare = presetWith(QStringLiteral("Bare"), QImage());
    Dialog e(bare);
    EXPECT_EQ(e.icon()->pixmap(Qt::ReturnByValue).size(),
              QImage(QStringLiteral(":/images/empty.png")).size());
    // Showing the empty picture must not store it in the preset, or opening the dialog would
    // already count as a change.
    EXPECT_FALSE(bare.as<PresetTemplateData>()->cachedPreviewIcon());
}

TEST(PresetProperties, OkRenamesAndCancelKeepsTheCaption)
{
    struct Case
    {
        QDialogButtonBox::StandardButton button;
        QString expected;
        int result;
    };
    // Both buttons get the same typing, so the expected caption and result code differ by the
    // button alone.
    const Case cases[] = {{QDialogButtonBox::Ok, QStringLiteral("Typed"), QDialog::Accepted},
                          {QDialogButtonBox::Cancel, QStringLiteral("Old"), QDialog::Rejected}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        const vxGraphics preset = presetWith(QStringLiteral("Old"), filled(8, 8, Qt::red));
        const vxGraphics picture = preset.as<PresetTemplateData>()->cachedPreviewIcon();
        Dialog d(preset);
        d.dialog.show();
        // Selecting the old text makes the typed keys replace it. Without this they would be added
        // to "Old" and the Ok case would not end with "Typed".
        d.caption()->selectAll();
        QTest::keyClicks(d.caption(), QStringLiteral("Typed"));
        QTest::mouseClick(d.box(c.button), Qt::LeftButton);
        EXPECT_EQ(d.dialog.result(), c.result);
        EXPECT_EQ(preset->caption, c.expected);
        // Compares the handles and not the pixels: neither button may swap the picture for an
        // equal copy when nothing was loaded or pasted.
        EXPECT_EQ(preset.as<PresetTemplateData>()->cachedPreviewIcon(), picture);
    }
}

TEST(PresetProperties, LoadWritesAtOnceAndCancelRestoresWhatThePresetHad)
{
    QTemporaryDir dir;
    const QString file = savedPng(dir, QStringLiteral("new.png"), filled(40, 30, Qt::green));
    ASSERT_FALSE(file.isEmpty());
    // Must be stored before the button is clicked, since the dialog passes this folder to the
    // chooser. The last check of the test reads it back from there.
    QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_settings"))
        .setValue(QStringLiteral("images_path"), dir.path());
    const ChooserAnswers chooser(file);

    struct Case
    {
        const char *name;
        bool ownPicture;
        bool byEscape;
    };
    // The second case has a null handle to go back to, and the third leaves through the keyboard,
    // which has to undo the load just as the Cancel button does.
    const Case cases[] = {{"own picture, Cancel button", true, false},
                          {"no picture, Cancel button", false, false},
                          {"own picture, Escape", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const vxGraphics preset =
            presetWith(QStringLiteral("Before"), c.ownPicture ? filled(8, 8, Qt::red) : QImage());
        const vxGraphics picture = preset.as<PresetTemplateData>()->cachedPreviewIcon();
        Dialog d(preset);
        d.dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.dialog));
        // Setting the field does not touch the preset by itself. It is the load below that carries
        // the text over, and so gives Cancel a caption to restore as well as a picture.
        d.caption()->setText(QStringLiteral("Edited"));
        QTest::mouseClick(d.button("loadPixmap"), Qt::LeftButton);
        // The picture and the caption field reach the preset at once.
        EXPECT_TRUE(d.dialog.hasPictureChanged());
        EXPECT_EQ(previewImage(preset).size(), QSize(40, 30));
        // The point (5, 5) lies inside both the old 8 x 8 picture and the new 40 x 30 one, so a
        // leftover of the old red picture would show here.
        EXPECT_EQ(previewImage(preset).pixelColor(5, 5), QColor(Qt::green));
        EXPECT_EQ(preset->caption, QStringLiteral("Edited"));
        EXPECT_EQ(d.icon()->pixmap(Qt::ReturnByValue).size(), QSize(40, 30));

        if (c.byEscape)
            QTest::keyClick(&d.dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(d.box(QDialogButtonBox::Cancel), Qt::LeftButton);
        EXPECT_EQ(d.dialog.result(), QDialog::Rejected);
        EXPECT_EQ(preset->caption, QStringLiteral("Before"));
        // The very picture object it had, or none: never the empty picture in its place.
        EXPECT_EQ(preset.as<PresetTemplateData>()->cachedPreviewIcon(), picture);
    }
    // value(0) gives an empty string if the chooser was not called, so the check fails instead of
    // reading past the end of the list.
    EXPECT_EQ(chooser.folders.value(0), dir.path());
}

// A load already writes the caption once. This makes sure Ok writes it a second time, so text
// typed after the load isn't lost.
TEST(PresetProperties, LoadThenOkWritesTheCaptionFieldAgain)
{
    QTemporaryDir dir;
    const QString file = savedPng(dir, QStringLiteral("new.png"), filled(12, 10, Qt::green));
    const ChooserAnswers chooser(file);
    const vxGraphics preset = presetWith(QStringLiteral("Before"), QImage());
    Dialog d(preset);
    d.caption()->setText(QStringLiteral("At load"));
    d.button("loadPixmap")->click();
    EXPECT_EQ(preset->caption, QStringLiteral("At load"));
    d.caption()->setText(QStringLiteral("At OK"));
    d.box(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(preset->caption, QStringLiteral("At OK"));
    EXPECT_EQ(previewImage(preset).size(), QSize(12, 10));
}

// Covers four ways a chosen path can fail: bytes that are no picture, a header that promises more
// than the data holds, a directory, and a named pipe. In each case the dialog must report the path
// and leave both the picture and the caption alone.
TEST(PresetProperties, UnreadablePictureFileChangesNothingAndSaysSo)
{
    QTemporaryDir dir;
    const QString garbage = dir.filePath(QStringLiteral("garbage.png"));
    ASSERT_TRUE(writeBytes(garbage, "not a picture at all"));
    const QString liar = dir.filePath(QStringLiteral("liar.png"));
    ASSERT_TRUE(writeBytes(liar, pngClaiming(16000, 16000)));
    const QString folder = dir.filePath(QStringLiteral("folder.png"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
    // Nothing writes to this pipe, so a plain blocking open for reading would wait forever. The
    // test would hang here if the loader opened the path without first looking at what it is.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

    for (const QString &path : {garbage, liar, folder, fifo}) {
        SCOPED_TRACE(path.toStdString());
        const ChooserAnswers chooser(path);
        const vxGraphics preset = presetWith(QStringLiteral("Kept"), filled(8, 8, Qt::red));
        const vxGraphics picture = preset.as<PresetTemplateData>()->cachedPreviewIcon();
        Dialog d(preset);
        d.caption()->setText(QStringLiteral("Not yet"));
        // Stays empty if no message box appears, and then the check for the path below fails.
        QString said;
        // Set up before the click, because a modal box holds up the click until something closes
        // it.
        whenModal<QMessageBox>([&said](QMessageBox *box) {
            said = box->text();
            box->accept();
        });
        d.button("loadPixmap")->click();
        EXPECT_TRUE(said.contains(path));
        EXPECT_FALSE(d.dialog.hasPictureChanged());
        EXPECT_EQ(preset.as<PresetTemplateData>()->cachedPreviewIcon(), picture);
        // Unlike a load that works, a failed one must not carry the typed caption over to the
        // preset.
        EXPECT_EQ(preset->caption, QStringLiteral("Kept"));
    }
}

TEST(PresetProperties, LargePictureIsScaledToFitSoTheSavedPackageReadsBackWhole)
{
    QTemporaryDir dir;
    const QString file = savedPng(dir, QStringLiteral("wide.png"), filled(5000, 1000, Qt::darkRed));
    const ChooserAnswers chooser(file);
    const vxGraphics preset = presetWith(QStringLiteral("Wide"), QImage());
    Dialog d(preset);
    d.button("loadPixmap")->click();
    const int side = PresetTemplateData::MaxStoredPreviewSide;
    // The longer side comes down to the limit and the shorter one follows in proportion: 5000 x
    // 1000 is 5 to 1, so the height is a fifth of the side.
    EXPECT_EQ(previewImage(preset).size(), QSize(side, side / 5));

    vxGraphics package;
    PresetsPackageData::create(package);
    package.as<GraphicsGroupData>()->append(preset);
    const QString path = dir.filePath(QStringLiteral("wide.prstx"));
    // The last argument keeps the pictures in the file. Without it there would be no stored
    // picture to read back.
    ASSERT_TRUE(PresetsPackageData::save(package, path, true));
    vxGraphics reread;
    ASSERT_TRUE(PresetsPackageData::load(path, reread));
    const vxGraphics back = reread.as<GraphicsGroupData>()->childList().value(0);
    // Checked before the size, since previewImage would fall back to the empty picture and hide
    // that the stored one was lost.
    ASSERT_TRUE(back.as<PresetTemplateData>()->cachedPreviewIcon());
    EXPECT_EQ(previewImage(back).size(), QSize(side, side / 5));
    package->dispose();
    reread->dispose();
}

TEST(PresetProperties, FileDialogOffersPngAndBitmapFromTheStoredFolder)
{
    QTemporaryDir dir;
    const QString file = savedPng(dir, QStringLiteral("chosen.png"), filled(16, 9, Qt::yellow));
    QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_settings"))
        .setValue(QStringLiteral("images_path"), dir.path());
    const vxGraphics preset = presetWith(QStringLiteral("P"), QImage());
    Dialog d(preset);
    QStringList filters;
    QString folder;
    // No ChooserAnswers is installed in this test, so the click opens the real file dialog. The
    // lambda fills locals by reference, and they outlive the click that runs it.
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        filters = dialog->nameFilters();
        // Read before selectFile, which may itself move the dialog to the folder of the selected
        // file.
        folder = dialog->directory().absolutePath();
        dialog->selectFile(file);
        // QFileDialog declares accept as protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    d.button("loadPixmap")->click();
    EXPECT_EQ(filters,
              QStringList({QStringLiteral("PNG (*.png)"), QStringLiteral("Bitmap (*.bmp)")}));
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(previewImage(preset).size(), QSize(16, 9));
}

namespace {

// Runs a program to its end while this process keeps serving the clipboard it may own.
QByteArray runServing(const QString &program, const QStringList &arguments,
                      const QByteArray &input = QByteArray())
{
    // Returns what the program wrote to its standard output, or an empty array if it could not be
    // started, which makes the callers' comparisons fail.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return QByteArray();
    // The default argument is a null array and means no input. When there is input, closing the
    // channel gives the program the end of file it waits for.
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    // qWaitFor keeps the event loop running, where a plain waitForFinished would block it. When
    // xclip asks for a clipboard this process owns, the answer comes from that loop, so blocking
    // here would leave both sides waiting. A program still running after ten seconds is killed.
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 10000))
        process.kill();
    process.waitForFinished(1000);
    return process.readAllStandardOutput();
}

// Lets a separate program read the PNG and name its size, such as "37x23", so the check does not
// rest on Qt reading back its own output.
QString identified(const QByteArray &png)
{
    return QString::fromLatin1(
               runServing(QStringLiteral("identify"),
                          {QStringLiteral("-format"), QStringLiteral("%wx%h"), QStringLiteral("-")},
                          png))
        .trimmed();
}

// Another program offers the PNG on the clipboard until it is stopped.
struct ForeignClipboard
{
    explicit ForeignClipboard(const QByteArray &png)
    {
        process.start(QStringLiteral("xclip"),
                      {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                       QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i")});
        if (!process.waitForStarted(5000))
            return;
        process.write(png);
        // xclip reads its input to the end before it offers the data, so the channel has to be
        // closed before the wait below can succeed.
        process.closeWriteChannel();
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Until the new owner answers: the last one's offer may still be cached.
        ready = QTest::qWaitFor(
            [clipboard, png] {
                return !clipboard->ownsClipboard() &&
                       clipboard->mimeData()->data(QStringLiteral("image/png")) == png;
            },
            5000);
    }
    ~ForeignClipboard()
    {
        process.kill();
        process.waitForFinished(2000);
    }
    QProcess process;
    // Remains false if xclip did not start or its offer did not arrive in time. A constructor
    // can't use the ASSERT macros, which return from the function, so the test asserts on this
    // right after making the object.
    bool ready = false;
};

} // namespace

// One test for every use of the X clipboard, which the test processes share.
TEST(PresetProperties, ClipboardPasteAndCopyAsOtherProgramsSeeThem)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the X clipboard";
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty())
        GTEST_SKIP() << "needs xclip and identify";
    QClipboard *clipboard = QGuiApplication::clipboard();

    // Paste of an empty clipboard changes nothing.
    {
        // Removes whatever an earlier test or another program left, which the paste would
        // otherwise pick up.
        clipboard->clear();
        const vxGraphics preset = presetWith(QStringLiteral("P"), filled(8, 8, Qt::red));
        const vxGraphics picture = preset.as<PresetTemplateData>()->cachedPreviewIcon();
        Dialog d(preset);
        d.button("pastePixmap")->click();
        EXPECT_FALSE(d.dialog.hasPictureChanged());
        EXPECT_EQ(preset.as<PresetTemplateData>()->cachedPreviewIcon(), picture);
    }
    // Copy without a picture puts the empty picture there; with one, that picture.
    {
        const vxGraphics bare = presetWith(QStringLiteral("Bare"), QImage());
        Dialog d(bare);
        d.button("copyButton")->click();
        // The data is still held by this process at this point, so xclip gets it only while
        // runServing keeps events flowing.
        const QByteArray png =
            runServing(QStringLiteral("xclip"),
                       {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                        QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o")});
        // The expected size is read from the resource, so replacing that picture does not break
        // the test.
        const QSize empty = QImage(QStringLiteral(":/images/empty.png")).size();
        EXPECT_EQ(identified(png), QStringLiteral("%1x%2").arg(empty.width()).arg(empty.height()));
        // Copying must only read: the empty picture goes to the clipboard and not into the preset.
        EXPECT_FALSE(bare.as<PresetTemplateData>()->cachedPreviewIcon());

        const vxGraphics own = presetWith(QStringLiteral("Own"), filled(37, 23, Qt::blue));
        Dialog e(own);
        e.button("copyButton")->click();
        const QByteArray ownPng =
            runServing(QStringLiteral("xclip"),
                       {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                        QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o")});
        EXPECT_EQ(identified(ownPng), QStringLiteral("37x23"));
    }
    // Paste of another program's picture; the caption stays.
    {
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            filled(41, 29, Qt::magenta).save(&buffer, "PNG");
        }
        const ForeignClipboard foreign(png);
        ASSERT_TRUE(foreign.ready);
        const vxGraphics preset = presetWith(QStringLiteral("Stays"), QImage());
        Dialog d(preset);
        d.caption()->setText(QStringLiteral("Typed"));
        d.button("pastePixmap")->click();
        EXPECT_TRUE(d.dialog.hasPictureChanged());
        EXPECT_EQ(previewImage(preset).size(), QSize(41, 29));
        EXPECT_EQ(previewImage(preset).pixelColor(3, 3), QColor(Qt::magenta));
        // Here paste and load differ. A load writes the caption field to the preset at once, while
        // a paste changes the picture and leaves the typed text in the field until Ok.
        EXPECT_EQ(preset->caption, QStringLiteral("Stays"));
        // Cancel takes it back to no picture.
        d.box(QDialogButtonBox::Cancel)->click();
        EXPECT_FALSE(preset.as<PresetTemplateData>()->cachedPreviewIcon());
    }
    // A PNG that claims more than it holds is not decoded.
    {
        // The clipboard bytes are compared raw while waiting, so the malformed PNG is known to be
        // on offer before the paste is tried.
        const ForeignClipboard foreign(pngClaiming(16000, 16000));
        ASSERT_TRUE(foreign.ready);
        const vxGraphics preset = presetWith(QStringLiteral("P"), filled(8, 8, Qt::red));
        const vxGraphics picture = preset.as<PresetTemplateData>()->cachedPreviewIcon();
        Dialog d(preset);
        d.button("pastePixmap")->click();
        EXPECT_FALSE(d.dialog.hasPictureChanged());
        EXPECT_EQ(preset.as<PresetTemplateData>()->cachedPreviewIcon(), picture);
    }
}
