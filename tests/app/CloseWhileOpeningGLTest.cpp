// The window's close request (the window manager's, as the program gets it at start-up with a
// project named on the command line) sent at each step of opening the project: before the reader
// has said it started, inside the reading progress, right at the reader's finish and while the
// reading cover fades. The first request must end the program: the application's event loop
// runs as in the program and must return by itself, with the window closed once and hidden.

#include "app/MainWindow.h"
#include "app/SolvenarOvershadowForm.h"
#include "project/vProjectHandler.h"
#include "project/vProjectReader.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

enum class Stage {
    BeforeReaderStarts,
    DuringReadingProgress,
    AtReaderFinish,
    WhileCoverFades,
};

const char *stageName(Stage stage)
{
    switch (stage) {
    case Stage::BeforeReaderStarts:
        return "before the reader starts";
    case Stage::DuringReadingProgress:
        return "during the reading progress";
    case Stage::AtReaderFinish:
        return "right at the reader's finish";
    case Stage::WhileCoverFades:
        return "while the cover fades";
    }
    return "";
}

// Counts the close events that reach the window itself.
class CloseCounter : public QObject
{
public:
    int closes = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return false;
    }
};

// What the window manager's WM_DELETE_WINDOW becomes inside Qt: a close event sent to the
// window's QWindow, which hands it to the widget.
void requestClose(MainWindow &window)
{
    QCloseEvent request;
    QCoreApplication::sendEvent(window.windowHandle(), &request);
}

struct CloseWhileOpening : ::testing::TestWithParam<Stage>
{
    void SetUp() override
    {
        clearStores();
        previousWarning = MainWindow::showWarning;
        MainWindow::showWarning = [](QWidget *, const QString &, const QString &) {};
        ASSERT_TRUE(dir.isValid());
        project = dir.filePath(QStringLiteral("a.kvrx"));
        auto writer = std::make_unique<MainWindow>();
        ASSERT_TRUE(vProjectHandler::instance()->writeProjectFile(project));
    }
    void TearDown() override
    {
        MainWindow::showWarning = previousWarning;
        clearStores();
    }
    static void clearStores()
    {
        QSettings("tessarin_config", "project_config").clear();
        QSettings("tessarin_config", QString()).clear();
    }

    QTemporaryDir dir;
    QString project;
    std::function<void(QWidget *, const QString &, const QString &)> previousWarning;
};

TEST_P(CloseWhileOpening, TheFirstRequestClosesTheWindowAndEndsTheProgram)
{
    const Stage stage = GetParam();
    SCOPED_TRACE(stageName(stage));

    // As the program starts: the reader is started while the window is built, then the window
    // shows and the application's loop runs.
    auto window = std::make_unique<MainWindow>();
    vProjectHandler *handler = vProjectHandler::instance();
    bool sent = false;
    auto sendOnce = [&] {
        if (sent)
            return;
        sent = true;
        requestClose(*window);
    };
    // Queued before the reader thread exists, so it comes first in the loop: no signal of the
    // reader has reached the window yet.
    if (stage == Stage::BeforeReaderStarts)
        QMetaObject::invokeMethod(window.get(), sendOnce, Qt::QueuedConnection);
    ASSERT_TRUE(handler->openProject(project));
    CloseCounter counter;
    window->installEventFilter(&counter);
    window->show();
    ASSERT_TRUE(window->windowHandle());

    switch (stage) {
    case Stage::BeforeReaderStarts:
        break;
    case Stage::DuringReadingProgress:
        // The window's progress handler lets events through while the reader works: the request
        // lands there. An XML read of a small file may end before the first progress tick, so
        // the tick is given at the start.
        QObject::connect(handler, &vProjectHandler::readingStarted, window.get(),
                         [&](vProjectReader *reader) {
                             if (sent)
                                 return;
                             QCloseEvent *request = new QCloseEvent;
                             QCoreApplication::postEvent(window->windowHandle(), request);
                             sent = true;
                             emit handler->readingProgress(reader, 10);
                         });
        break;
    case Stage::AtReaderFinish:
        // Connected after the window: the window has handled the finish (title, cover fading),
        // the handler has not yet installed the document.
        QObject::connect(handler, &vProjectHandler::readingFinished, window.get(),
                         [&](vProjectReader *) { sendOnce(); });
        break;
    case Stage::WhileCoverFades:
        QObject::connect(handler, &vProjectHandler::readingFinished, window.get(),
                         [&](vProjectReader *) {
                             QTimer::singleShot(SolvenarOvershadowForm::fadeOutMs / 3,
                                                window.get(), [&] {
                                                    EXPECT_TRUE(window->findChild<
                                                                SolvenarOvershadowForm *>());
                                                    sendOnce();
                                                });
                         });
        break;
    }

    // No second request is ever sent: a lost first one leaves the loop running until this
    // bound, which ends it with a code of its own.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    bound.start(20000);
    const int code = QApplication::exec();
    bound.stop();

    EXPECT_TRUE(sent);
    EXPECT_EQ(code, 0) << "the close request was lost";
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(counter.closes, 1);
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(EachStep, CloseWhileOpening,
                         ::testing::Values(Stage::BeforeReaderStarts,
                                           Stage::DuringReadingProgress, Stage::AtReaderFinish,
                                           Stage::WhileCoverFades));

} // namespace
