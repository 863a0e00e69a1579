// The own clipboard format through the X11 clipboard, checked against xclip: another program
// sees the type "solvenar/tessarin" with the copied text, and text it offers under that type
// pastes as the same objects.
#include "../project/ProjectFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QUndoStack>

namespace {

// One string serves both sides: it is the MIME type asked of QMimeData and the target name given
// to xclip with -t.
const QString OwnType = QStringLiteral("solvenar/tessarin");

// Runs xclip to its end while this process keeps serving the selection it owns.
QByteArray runXclip(const QStringList &arguments, int &exitCode)
{
    QProcess process;
    process.start(QStringLiteral("xclip"), arguments);
    process.closeWriteChannel();
    QElapsedTimer clock;
    clock.start();
    // When this process owns the selection, xclip's request for it arrives here as an X event. One
    // long blocking wait would leave that request unanswered, so waits of 10 ms alternate with
    // event processing, for 10 seconds at most.
    while (!process.waitForFinished(10) && clock.elapsed() < 10000)
        QCoreApplication::processEvents();
    // A run that outlasts the bound is killed and reported as -1 with no output, so the callers'
    // check for exit code 0 stops the test.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        exitCode = -1;
        return QByteArray();
    }
    exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

// True means the test must be skipped. The callers invoke GTEST_SKIP themselves because it returns
// only from the function it stands in.
bool skipWithoutX11()
{
    return QGuiApplication::platformName() != QLatin1String("xcb") ||
           QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty();
}

} // namespace

TEST(ClipboardX11, AnotherProgramSeesTheOwnTypeAndItsTextUnchanged)
{
    if (skipWithoutX11())
        GTEST_SKIP() << "needs an X11 display and xclip";
    HandlerFixture f;
    f.install(fixtureDocument());
    const vxGraphics nested = groupOf(f.canvas->model())->childList().at(1);
    const vxGraphics gravure = groupOf(nested)->childList().at(0);
    f.canvas->selectObjects({gravure}, false);
    f.handler->clipboardCopy();
    // Read while this process still owns the clipboard, this is the reference for what xclip
    // receives below.
    const QByteArray copied =
        QApplication::clipboard()->mimeData(QClipboard::Clipboard)->data(OwnType);
    ASSERT_FALSE(copied.isEmpty());

    int code = 0;
    // TARGETS is the X11 request for the list of offered types. xclip prints one per line, so
    // splitting at newlines compares whole names and not parts of them.
    const QByteArray targets =
        runXclip({"-selection", "clipboard", "-t", "TARGETS", "-o"}, code);
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(targets.split('\n').contains(OwnType.toLatin1())) << targets.constData();

    const QByteArray served = runXclip({"-selection", "clipboard", "-t", OwnType, "-o"}, code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(served, copied);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(served));
    // The check mark is outside ASCII, so the caption also shows that the text's encoding survives
    // the transfer.
    EXPECT_EQ(document.documentElement().firstChildElement().attribute("caption"),
              QStringLiteral("Gravure ✓"));
}

TEST(ClipboardX11, TextOfferedByAnotherProgramPastesAsOneStep)
{
    if (skipWithoutX11())
        GTEST_SKIP() << "needs an X11 display and xclip";
    HandlerFixture f;
    f.install(fixtureDocument());
    const vxGraphics nested = groupOf(f.canvas->model())->childList().at(1);
    const vxGraphics gravure = groupOf(nested)->childList().at(0);
    f.canvas->selectObjects({gravure}, false);
    f.handler->clipboardCopy();
    // The text must be taken before xclip claims the selection, as later reads return xclip's
    // data.
    const QByteArray text =
        QApplication::clipboard()->mimeData(QClipboard::Clipboard)->data(OwnType);

    // xclip keeps serving in the foreground (-quiet) until the selection is taken from it; the
    // test ends it by its own process.
    QProcess server;
    server.start(QStringLiteral("xclip"),
                 {"-quiet", "-selection", "clipboard", "-i", "-t", OwnType});
    ASSERT_TRUE(server.waitForStarted(5000));
    server.write(text);
    // xclip reads its input to the end before it offers the selection, so the channel has to be
    // closed first.
    server.closeWriteChannel();
    QElapsedTimer clock;
    clock.start();
    bool offered = false;
    while (!offered && clock.elapsed() < 10000) {
        QTest::qWait(20);
        const QMimeData *mime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
        // The copy above already put this type on the clipboard, so the format alone would be
        // found at once. Requiring that the clipboard is no longer owned here proves that the
        // offer is xclip's.
        offered = mime && !QApplication::clipboard()->ownsClipboard() && mime->hasFormat(OwnType);
    }
    ASSERT_TRUE(offered);
    EXPECT_TRUE(vProjectHandler::canPaste());
    const QByteArray received =
        QApplication::clipboard()->mimeData(QClipboard::Clipboard)->data(OwnType);
    EXPECT_EQ(received, text);

    f.canvas->selectObjects({}, false);
    vxGraphics layer;
    ASSERT_TRUE(f.canvas->activeLayer(layer));
    // Counted before the paste, so exactly one new child, the last in the active layer, must be
    // the pasted object.
    const int children = groupOf(layer)->childCount();
    f.handler->clipboardPaste();
    ASSERT_EQ(groupOf(layer)->childCount(), children + 1);
    const vxGraphics pasted = groupOf(layer)->childList().last();
    EXPECT_EQ(pasted->caption, QStringLiteral("Gravure ✓ clone"));
    EXPECT_EQ(pasted.as<GraphicsBaseData>()->boundingRect(),
              gravure.as<GraphicsBaseData>()->boundingRect());
    // A single entry on the whole stack also shows that the copy and the selection changes pushed
    // none.
    ASSERT_EQ(f.canvas->undoStack()->count(), 1);
    EXPECT_EQ(f.canvas->undoStack()->text(0), QStringLiteral("paste item"));

    server.kill();
    server.waitForFinished(2000);
}
