// The presets panel: the built-in packages in tabs, the three selection modes, the shared package
// cache, saving after a change, and files that cannot be read.

#include "PanelFixtures.h"

#include "canvas/DropPayload.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "presets/PresetProperties.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsFrame.h"
#include "presets/PresetsWidget.h"
#include "qmlbridge/ObjectRegistry.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The index does the matching: title i belongs to tab i and to builtInPackageFiles().at(i), so a
// change in the order of the packages needs the same change here.
const QStringList builtInTitles = {"Lines", "Wavy", "Random", "Trace"};

// The cast is unchecked, so the handle must hold a GraphicsGroupData and must not be empty. The
// list comes back by reference, so the package has to outlive its use.
const QVector<vxGraphics> &presetsOf(const vxGraphics &package)
{
    return static_cast<const GraphicsGroupData *>(package.data())->childList();
}

QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Captions come in the order of the children, the same order as the rows of a list, so the result
// can be compared directly with itemTexts.
QStringList captionsOf(const vxGraphics &package)
{
    QStringList captions;
    for (const vxGraphics &preset : presetsOf(package))
        captions << preset->caption;
    return captions;
}

// ASSERT_TRUE needs a function that returns void, and a failure ends only this helper: the calling
// test records it and goes on.
void showFrame(PresetsFrame &frame, int width = 402)
{
    frame.resize(width, 305);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
}

// Where the row lies once the list has laid its items out (it does so after a delay).
QRect rowRect(QListWidget *list, int row)
{
    QRect rect;
    (void)QTest::qWaitFor(
        [&] {
            // The rectangle is in viewport coordinates. Its centre has to be inside the viewport,
            // so the row must be one that shows without scrolling. After five seconds without
            // success the last rectangle is returned as it is.
            rect = list->visualItemRect(list->item(row));
            return rect.isValid() && list->viewport()->rect().contains(rect.center());
        },
        5000);
    return rect;
}

// Clicks (or double-clicks) the row's icon in the list as a user would. A double click is what
// the window system makes of it: press, release, press, double click, release.
void clickRow(QListWidget *list, int row, bool twice)
{
    // Asking for the rectangle first also waits for the layout; a click sent before that could
    // miss the row. The events go to the viewport because that is the widget the rectangle is
    // measured in.
    const QPoint at = rowRect(list, row).center();
    QWidget *viewport = list->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    if (twice) {
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
    }
}

// What xmllint counts in the file for the XPath expression; -1 when it cannot run.
int xmllintCount(const QString &path, const QString &xpath)
{
    QProcess process;
    process.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--xpath"), QStringLiteral("count(%1)").arg(xpath), path});
    // A program that is not installed never starts, and waitForFinished then returns false, so a
    // missing xmllint gives -1 just as a timeout or a parse error does.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return -1;
    bool ok = false;
    const int count = process.readAllStandardOutput().trimmed().toInt(&ok);
    return ok ? count : -1;
}

// The built-in packages with their presets' captions as they were, whatever a test renamed.
struct CaptionsKept
{
    // Frames share the preset objects of a built-in package, so a caption changed in one test
    // could show up in a later one. The constructor stores handles to those objects beside their
    // captions, and the destructor writes the captions back through the handles.
    CaptionsKept()
    {
        PresetsFrame frame;
        frame.loadBuiltInPackages(2);
        for (int i = 0; i < frame.tabCount(); ++i) {
            for (const vxGraphics &preset : presetsOf(frame.presetsWidget(i)->package()))
                kept.append({preset, preset->caption});
        }
    }
    ~CaptionsKept()
    {
        // The entry is const but the preset behind its handle is not, so the caption can still be
        // written.
        for (const auto &entry : kept)
            entry.first->caption = entry.second;
    }
    QVector<QPair<vxGraphics, QString>> kept;
};

} // namespace

TEST(PresetsPanel, ShowsTheBuiltInPackagesInTheirOrderWithTheirPresets)
{
    PresetsFrame frame;
    EXPECT_EQ(frame.tabCount(), 0);
    frame.loadBuiltInPackages(2);
    ASSERT_EQ(frame.tabCount(), 4);
    EXPECT_EQ(frame.selectionMode(), 2);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The package as a separate read of its file gives it: another object, the same content.
        vxGraphics own;
        // This load bypasses the packages shared by the lists, so the captions below are compared
        // with what the file says and not with the object on show.
        ASSERT_TRUE(PresetsPackageData::load(PresetsFrame::builtInPackageFiles().at(i), own));
        PresetsWidget *widget = frame.presetsWidget(i);
        ASSERT_TRUE(widget);
        // The tab's own text stays empty because the title is shown by a separate label, the one
        // tabCaption returns.
        EXPECT_EQ(frame.tabs()->tabText(i), QString());
        ASSERT_TRUE(frame.tabCaption(i));
        EXPECT_EQ(frame.tabCaption(i)->text(), builtInTitles.at(i));
        EXPECT_EQ(widget->windowTitle(), builtInTitles.at(i));
        EXPECT_EQ(itemTexts(widget->list()), captionsOf(own));
        // Only the package read here is disposed of; the one in the widget is shared with other
        // lists and must stay whole.
        own->dispose();
        for (int row = 0; row < widget->list()->count(); ++row) {
            const QListWidgetItem *item = widget->list()->item(row);
            // A row carries only a number. It has to lead back to the very object at the same
            // position in the package, both through the registry and through presetOf.
            const uint key = item->data(PresetsWidget::PresetIdRole).toUInt();
            EXPECT_EQ(objectById(key), presetsOf(widget->package()).at(row));
            EXPECT_EQ(widget->presetOf(item), presetsOf(widget->package()).at(row));
            EXPECT_FALSE(item->icon().isNull());
        }
    }
    // A second frame shows the very same objects.
    PresetsFrame second;
    // Another mode is used on purpose: sharing the packages must not depend on how a frame
    // selects.
    second.loadBuiltInPackages(0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(second.presetsWidget(i)->package(), frame.presetsWidget(i)->package());
}

TEST(PresetsPanel, ListShowsEachPresetsOwnPreviewPicture)
{
    PresetsFrame frame;
    frame.loadBuiltInPackages(2);
    showFrame(frame);
    QListWidget *list = frame.presetsWidget(0)->list();
    ASSERT_GT(list->count(), 0);
    // Waiting for the row comes before the grab, since an earlier picture could be taken with the
    // icons not yet laid out.
    const QRect cell = rowRect(list, 0);
    const QImage grab = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    grab.save(testArtifactPath(QStringLiteral("presets"), QStringLiteral("presets-panel.png")));
    // The icon is the preview scaled into 90 by 90 at the top centre of the cell: its middle
    // row there carries the picture's own middle row.
    const QImage preview = PictData::image(
        PresetTemplateData::previewIconOf(presetsOf(frame.presetsWidget(0)->package()).at(0)));
    ASSERT_FALSE(preview.isNull());
    // The same fit as the icon's: a preview of 200 by 100, for example, becomes 90 by 45, and its
    // middle row is then 22 pixels below the top of the cell.
    const QSize shown = preview.size().scaled(90, 90, Qt::KeepAspectRatio);
    const QPoint iconTopLeft(cell.center().x() - shown.width() / 2, cell.top());
    const QColor background = list->palette().color(QPalette::Base);
    int inked = 0;
    int samples = 0;
    // Four pixels are left out at either side and every fourth one is read. An icon 90 wide gives
    // x = 4, 8, ... 84, which is 21 samples, so at least 5 of them must be ink to exceed 21 / 5 =
    // 4.
    for (int x = 4; x < shown.width() - 4; x += 4) {
        const QPoint at = iconTopLeft + QPoint(x, shown.height() / 2);
        const QColor seen = grab.pixelColor(at);
        ++samples;
        // Only brightness is compared, on a scale of 0 to 255, and the margin of 30 keeps faint
        // smoothing from counting as ink.
        if (qAbs(seen.value() - background.value()) > 30)
            ++inked;
    }
    // The shipped previews are engravings: a good share of any row is ink.
    EXPECT_GT(inked, samples / 5);
}

TEST(PresetsPanel, CaptionLabelsShareTheWidth)
{
    struct Case
    {
        int width;
        int captionWidth;
    };
    // Four captions share any extra width: 600 more pixels give each of them 150 more, from 72 to
    // 222. By the same rule a width of 200 would leave 22, so the 50 expected there is a lower
    // limit.
    const Case cases[] = {{400, 72}, {1000, 222}, {200, 50}};
    PresetsFrame frame;
    frame.loadBuiltInPackages(2);
    showFrame(frame);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        frame.resize(c.width, 305);
        // Lets the pending resize and layout events run before anything is measured.
        QTest::qWait(0);
        // The window system may refuse a size, and the expected caption widths hold only for the
        // exact one.
        ASSERT_EQ(frame.width(), c.width);
        for (int i = 0; i < frame.tabCount(); ++i)
            EXPECT_EQ(frame.tabCaption(i)->width(), c.captionWidth);
        EXPECT_EQ(frame.tabs()->tabBar()->minimumWidth(), c.width);
        // Each tab makes room for its caption.
        for (int i = 0; i < frame.tabCount(); ++i) {
            const QRect tab = frame.tabs()->tabBar()->tabRect(i);
            EXPECT_GE(tab.width(), c.captionWidth);
            EXPECT_TRUE(tab.contains(frame.tabCaption(i)->geometry().center()));
        }
        frame.grab().save(testArtifactPath(QStringLiteral("presets"),
                                           QStringLiteral("presets-frame-%1.png").arg(c.width)));
    }
}

TEST(PresetsPanel, ResizeWithoutTabsOnlyWidensTheTabBar)
{
    // With no tabs there are no captions to share the width among, so this covers a resize with a
    // tab count of zero.
    PresetsFrame frame;
    showFrame(frame, 300);
    EXPECT_EQ(frame.tabs()->tabBar()->minimumWidth(), 300);
}

TEST(PresetsPanel, SelectionModesDecideWhatAClickDoes)
{
    struct Case
    {
        int mode;
        int selections;
        bool openAfter;
    };
    // Mode 1 chooses by double click only (its dialog is tested below).
    const Case cases[] = {{0, 1, false}, {1, 0, true}, {2, 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Each mode gets its own frame, because a click in mode 0 leaves the frame closed.
        PresetsFrame frame;
        frame.loadBuiltInPackages(c.mode);
        showFrame(frame);
        QListWidget *list = frame.presetsWidget(0)->list();
        QVector<bool> openWhenEmitted;
        QVector<vxGraphics> chosen;
        // Visibility is recorded inside the slot, since after the click it would no longer tell
        // whether the frame closed before or after the signal.
        QObject::connect(&frame, &PresetsFrame::presetSelected, [&](vPresetTemplate preset) {
            openWhenEmitted.append(frame.isVisible());
            chosen.append(preset);
        });
        clickRow(list, 2, false);
        // Must stop the test on a mismatch: the checks below take the first element, which an
        // empty list does not have.
        ASSERT_EQ(chosen.size(), c.selections);
        if (c.selections > 0) {
            EXPECT_EQ(chosen.first(), presetsOf(frame.presetsWidget(0)->package()).at(2));
            // Mode 0 closes the pop-up before the choice goes out.
            EXPECT_EQ(openWhenEmitted.first(), c.mode != 0);
        }
        EXPECT_EQ(frame.isVisible(), c.openAfter);
    }
}

TEST(PresetsPanel, EscapeCancelsExceptWhileEditing)
{
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        PresetsFrame frame;
        frame.loadBuiltInPackages(mode);
        showFrame(frame);
        QSignalSpy canceled(&frame, &PresetsFrame::presetCanceled);
        QListWidget *list = frame.presetsWidget(0)->list();
        list->setFocus();
        // The list leaves the key to its parents, up to the frame.
        QTest::keyRelease(list, Qt::Key_Escape);
        // One Escape gives exactly one cancel in modes 0 and 2 and closes the frame. In mode 1,
        // the editing mode, it gives none and the frame stays open.
        EXPECT_EQ(canceled.count(), mode == 1 ? 0 : 1);
        EXPECT_EQ(frame.isVisible(), mode == 1);
        // Other keys close nothing.
        if (frame.isVisible()) {
            QTest::keyRelease(list, Qt::Key_A);
            EXPECT_TRUE(frame.isVisible());
        }
    }
}

TEST(PresetsPanel, UnselectRequestClearsEveryTab)
{
    PresetsFrame frame;
    frame.loadBuiltInPackages(2);
    for (int i = 0; i < frame.tabCount(); ++i) {
        // A package may have no presets, and then there is no row 0 to make current.
        if (frame.presetsWidget(i)->list()->count() > 0)
            frame.presetsWidget(i)->list()->setCurrentRow(0);
    }
    // The request is a signal of the frame itself, and every tab has to answer it, not just the
    // one in front. A current row of -1 means that none is current.
    emit frame.requestUnselectItems();
    for (int i = 0; i < frame.tabCount(); ++i)
        EXPECT_EQ(frame.presetsWidget(i)->list()->currentRow(), -1);
}

TEST(PresetsPanel, IconSizeFromTheHubSetsIconAndGrid)
{
    PresetsFrame frame;
    frame.loadBuiltInPackages(2);
    // The size is announced once by the shared hub and must reach the lists in all tabs, including
    // those that are not showing.
    emit vEnvironment::instance()->iconSizeChanged(120);
    for (int i = 0; i < frame.tabCount(); ++i) {
        // The grid has to follow the icon: for 120 the cell is 150 high, 30 more than the icon.
        EXPECT_EQ(frame.presetsWidget(i)->list()->iconSize(), QSize(120, 120));
        // As wide as the icon at least, wider where a caption needs it.
        EXPECT_EQ(frame.presetsWidget(i)->list()->gridSize().height(), 150);
        EXPECT_GE(frame.presetsWidget(i)->list()->gridSize().width(), 120);
    }
}

TEST(PresetsPanel, EditingModeRenamesThroughTheDialogAndEveryListSavesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mine.prstx"));
    // Works on a copy in a temporary folder, because the edits below are written back to the file
    // the package came from.
    ASSERT_TRUE(writeBuiltInCopy(QStringLiteral("lines"), path));
    PresetsFrame editor;
    editor.loadBuiltInPackages(1);
    editor.addPackageTab(path);
    PresetsFrame other;
    other.loadBuiltInPackages(2);
    other.addPackageTab(path);
    ASSERT_EQ(editor.tabCount(), 5);
    // Both frames hold one package object, which is why a rename in the editor can appear in the
    // other frame without that file being read again.
    ASSERT_EQ(editor.presetsWidget(4)->package(), other.presetsWidget(4)->package());
    EXPECT_TRUE(editor.presetsWidget(4)->selectsByDoubleClick());
    EXPECT_FALSE(other.presetsWidget(4)->selectsByDoubleClick());
    showFrame(editor);
    editor.tabs()->setCurrentIndex(4);
    QListWidget *list = editor.presetsWidget(4)->list();
    const vxGraphics preset = presetsOf(editor.presetsWidget(4)->package()).at(1);
    const QString before = preset->caption;
    QSignalSpy changed(vEnvironment::instance(), &vEnvironment::presetChanged);
    QSignalSpy selected(&editor, &PresetsFrame::presetSelected);

    // Cancel: nothing is written or announced.
    const QByteArray bytesBefore = bytesOf(path);
    // Must be set up before the double click: the dialog is modal and holds clickRow until
    // somebody closes it.
    whenModal<PresetProperties>([](PresetProperties *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("captionEdit"))->setText("Not kept");
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Cancel)
            ->click();
    });
    clickRow(list, 1, true);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(preset->caption, before);
    EXPECT_EQ(bytesOf(path), bytesBefore);

    // OK: the hub hears of it and both lists save and show the new caption.
    whenModal<PresetProperties>([](PresetProperties *dialog) {
        QLineEdit *edit = dialog->findChild<QLineEdit *>(QStringLiteral("captionEdit"));
        // Selecting the old caption first makes the typed text replace it instead of being added
        // to it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Renamed"));
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
    });
    clickRow(list, 1, true);
    // Exactly one announcement, though two lists show the preset: the lists react to the signal
    // and must not send it again. The next line also relies on there being a first entry.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().value<vxGraphics>(), preset);
    EXPECT_EQ(selected.count(), 2); // each double click chose the preset once
    EXPECT_EQ(preset->caption, QStringLiteral("Renamed"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Renamed"));
    EXPECT_EQ(other.presetsWidget(4)->list()->item(1)->text(), QStringLiteral("Renamed"));

    // The shared object already has the new caption, so only a separate read shows that the file
    // has it too.
    vxGraphics reread;
    ASSERT_TRUE(PresetsPackageData::load(path, reread));
    EXPECT_EQ(captionsOf(reread).at(1), QStringLiteral("Renamed"));
    // Saved with the preview pictures: one per preset.
    const int count = xmllintCount(path, QStringLiteral("//PresetTemplate/PreviewIcon/ImageData"));
    // The count is -1 where xmllint cannot run, and the comparison is then left out.
    if (count >= 0) {
        EXPECT_EQ(count, presetsOf(reread).size());
    }
    EXPECT_EQ(xmllintCount(path, QStringLiteral("//PresetTemplate[2][@caption='Renamed']")), 1);
    reread->dispose();
}

TEST(PresetsPanel, BuiltInPackageChangeStaysInMemoryAndTheFailedWriteIsLogged)
{
    // Declared before the frames so that it is destroyed after them, and on an early return as
    // well.
    const CaptionsKept kept;
    PresetsFrame first;
    first.loadBuiltInPackages(2);
    const vxGraphics preset = presetsOf(first.presetsWidget(0)->package()).at(0);
    preset->caption = QStringLiteral("Changed for this run");
    const LogCapture log;
    // Sent by hand in place of the dialog, so that the caption changes without any editing window.
    emit vEnvironment::instance()->presetChanged(preset);
    EXPECT_TRUE(log.contains(
        QStringLiteral("Can't write file %1").arg(PresetsFrame::builtInPackageFiles().at(0))));
    // The rows are refreshed although the write failed; the change lives on in the shared object,
    // which is where the later frame finds it.
    EXPECT_EQ(first.presetsWidget(0)->list()->item(0)->text(), preset->caption);
    PresetsFrame later;
    later.loadBuiltInPackages(0);
    EXPECT_EQ(later.presetsWidget(0)->list()->item(0)->text(), preset->caption);
    // Another package's lists take no notice.
    EXPECT_EQ(later.presetsWidget(1)->list()->count(),
              presetsOf(later.presetsWidget(1)->package()).size());
}

TEST(PresetsPanel, SecondListOfAFileSharesItsObjectsWithoutReadingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.prstx"));
    ASSERT_TRUE(writeBuiltInCopy(QStringLiteral("first"), path));
    PresetsWidget one;
    ASSERT_TRUE(one.openPresetsFile(path));
    // Whatever the file holds now is not read again.
    ASSERT_TRUE(writeBytes(path, "not a package"));
    // A second read would fail on the bytes just written, so success here means that the package
    // came from the shared ones, found by its path.
    PresetsWidget two;
    ASSERT_TRUE(two.openPresetsFile(path));
    EXPECT_EQ(two.package(), one.package());
    EXPECT_EQ(two.windowTitle(), QStringLiteral("Random"));
    ASSERT_EQ(two.list()->count(), one.list()->count());
    for (int row = 0; row < one.list()->count(); ++row)
        EXPECT_EQ(two.presetOf(two.list()->item(row)), one.presetOf(one.list()->item(row)));
}

TEST(PresetsPanel, UnreadableFileSaysSoAndLeavesAnEmptyFormTab)
{
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("damaged.prstx"));
    ASSERT_TRUE(writeBytes(damaged, "<Presets type=\"16777491\"><Objects>"));
    const QString folder = dir.filePath(QStringLiteral("folder.prstx"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString fifo = dir.filePath(QStringLiteral("fifo.prstx"));
    // Opening a FIFO for reading waits for a writer, and none ever comes here, so the test would
    // hang if the path were simply opened.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString missing = dir.filePath(QStringLiteral("missing.prstx"));

    for (const QString &path : {damaged, folder, fifo, missing}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = bytesOf(path);
        PresetsFrame frame;
        QString title;
        QString text;
        // Both strings stay empty if no box appears, so the comparisons below also prove that the
        // message was shown. Closing the box lets addPackageTab return.
        whenModal<QMessageBox>([&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Close)->click();
        });
        frame.addPackageTab(path);
        EXPECT_EQ(title, QStringLiteral("Presets file"));
        EXPECT_EQ(text, QStringLiteral("Can't open presets file: %1").arg(path));
        ASSERT_EQ(frame.tabCount(), 1);
        EXPECT_EQ(frame.tabCaption(0)->text(), QStringLiteral("Form"));
        EXPECT_EQ(frame.presetsWidget(0)->list()->count(), 0);
        // A failed read must not be remembered as a loaded package, or the mended file at the end
        // would never be read.
        EXPECT_FALSE(PresetsWidget::loadedPackages().contains(path));
        EXPECT_EQ(bytesOf(path), bytes);
    }

    // Mended outside the program, the file is read by the next list.
    const QString good = dir.filePath(QStringLiteral("good.prstx"));
    ASSERT_TRUE(writeBuiltInCopy(QStringLiteral("lines"), good));
    ASSERT_TRUE(QFile::remove(damaged));
    ASSERT_TRUE(QFile::copy(good, damaged));
    // The path is the one that failed above; a new list has to go back to the file and not to the
    // earlier failure.
    PresetsWidget next;
    EXPECT_TRUE(next.openPresetsFile(damaged));
    EXPECT_EQ(next.windowTitle(), QStringLiteral("Lines"));
}

TEST(PresetsPanel, RowsTheListDidNotMakeChooseNothing)
{
    PresetsFrame frame;
    frame.loadBuiltInPackages(2);
    showFrame(frame);
    QListWidget *list = frame.presetsWidget(0)->list();
    // Taken before the extra row is added, so it serves both as that row's index and as the count
    // expected at the end.
    const int rows = list->count();
    auto *stranger = new QListWidgetItem(QStringLiteral("stranger"));
    stranger->setData(PresetsWidget::PresetIdRole, 0x7ffffff0u);
    list->addItem(stranger);
    QSignalSpy selected(&frame, &PresetsFrame::presetSelected);
    clickRow(list, rows, false);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_TRUE(frame.isVisible());
    // Deleting an item also takes it out of its list, which brings the count back to rows for the
    // check after the drop.
    delete stranger;

    // A row dragged in from another list is refused.
    QListWidget elsewhere;
    auto *row = new QListWidgetItem(QStringLiteral("foreign"), &elsewhere);
    row->setData(PresetsWidget::PresetIdRole, 0x7ffffff1u);
    // The caller owns what mimeData returns, and the events below keep only a pointer to it, so it
    // has to live until both have been delivered.
    std::unique_ptr<QMimeData> data(elsewhere.model()->mimeData({elsewhere.model()->index(0, 0)}));
    const QPoint at = list->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Sent directly and not posted, so the answer can be read from the event as soon as the call
    // returns.
    QCoreApplication::sendEvent(list->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // The drop is sent even though the entry was refused, to show that the list turns it down by
    // itself and gains no row.
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(list->count(), rows);
}

TEST(PresetsPanel, DraggedPresetRowsCarryTheirIdAndNoObjectKind)
{
    PresetsFrame frame;
    frame.loadBuiltInPackages(2);
    QListWidget *list = frame.presetsWidget(0)->list();
    std::unique_ptr<QMimeData> data(list->model()->mimeData({list->model()->index(0, 0)}));
    ASSERT_TRUE(data->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist")));
    // This is the decoder for item rows from the canvas code, so the test sees a preset row as a
    // drop there would.
    const QList<DroppedItem> items =
        decodeItemPayload(data->data(QStringLiteral("application/x-qabstractitemmodeldatalist")));
    ASSERT_EQ(items.size(), 1);
    // The canvas copies only rows of kind 3: a preset row makes nothing there.
    EXPECT_NE(items.first().kind, 3);
    // The preset's number is stored under PresetIdRole, and the decoder does not take it for an
    // object id.
    EXPECT_EQ(items.first().objectId, 0u);
}
