/*
 * Builds QML panels inside a QMainWindow that stays hidden until a test shows it, and checks what
 * their QML finds: the data server, the pixel ratio and the "previews" image provider. The probe
 * sources are small files in a temporary directory, so a test decides what text gets loaded. Views
 * are kept in the order of their creation, and Qt's warnings land in one list that is both a
 * result to check and the explanation printed when a load fails.
 */
#include "app/QmlPanelHost.h"
#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMainWindow>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Reads what the host gave it when it is complete: a binding evaluated later
// would hide a context property that arrived after the source was loaded.
const char *probeQml = R"(
import QtQuick 2.0
Item {
    width: 100; height: 60
    property var server: null
    property int ratio: -1
    Component.onCompleted: { server = dataServer; ratio = devicePixelRatio }
}
)";

// Lives outside the fixture because a Qt message handler is a plain function pointer and carries
// no object with it.
QStringList warnings;
void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << text;
}

struct QmlPanelHostFixture : ::testing::Test
{
    void SetUp() override
    {
        previous = qInstallMessageHandler(recordWarning);
        warnings.clear();
    }
    void TearDown() override
    {
        // Goes first, so that whatever the window's destruction logs reaches the previous handler
        // and not the list.
        qInstallMessageHandler(previous);
        // The window deletes the containers, and each container the view it holds.
        window.reset();
    }

    QUrl writeQml(const char *name, const QByteArray &text)
    {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // The file is flushed and closed by its destructor on return, before the caller can load
        // the URL.
        return QUrl::fromLocalFile(file.fileName());
    }

    QWidget *host(const QUrl &source)
    {
        QtQuick2ApplicationViewer *view = nullptr;
        QWidget *container = createQmlPanel(window.get(), &server, source, view);
        views << view;
        return container;
    }

    QtMessageHandler previous = nullptr;
    QTemporaryDir dir;
    vDataServer server;
    // Declared after the server, hence destroyed before it even without the reset: the panels were
    // given a pointer to that server.
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    QList<QtQuick2ApplicationViewer *> views;
};

TEST_F(QmlPanelHostFixture, BothPanelsFindTheServerAndRatioWhenComplete)
{
    const QUrl probe = writeQml("Probe.qml", probeQml);
    QWidget *first = host(probe);
    QWidget *second = host(probe);
    ASSERT_EQ(views.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QtQuick2ApplicationViewer *view = views[i];
        ASSERT_NE(view->rootObject(), nullptr) << warnings.join('\n').toStdString();
        EXPECT_EQ(view->rootObject()->property("server").value<QObject *>(), &server);
        EXPECT_EQ(view->rootObject()->property("ratio").toInt(), window->devicePixelRatio());
        EXPECT_NE(view->engine()->imageProvider(QStringLiteral("previews")), nullptr);
        EXPECT_EQ(view->resizeMode(), QQuickView::SizeRootObjectToView);
    }
    EXPECT_EQ(window->devicePixelRatio(), 1); // a standard screen under Xvfb
    EXPECT_EQ(first->parentWidget(), window.get());
    EXPECT_EQ(second->parentWidget(), window.get());
    EXPECT_NE(views[0]->engine(), views[1]->engine());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();

    // Shown in the window, the container carries the view.
    window->setCentralWidget(first);
    window->resize(200, 120);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The view is a window of its own, so the main window being exposed does not yet prove that
    // the view is.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(views[0]));
}

TEST_F(QmlPanelHostFixture, BrokenFileLeavesTheViewEmpty)
{
    // The missing value after width is a syntax error. The container still has to come back, with
    // a view that holds no root object.
    QWidget *container = host(writeQml("Broken.qml", "import QtQuick 2.0\nItem { width: }\n"));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(views[0]->rootObject(), nullptr);
    EXPECT_EQ(views[0]->status(), QQuickView::Error);
    EXPECT_FALSE(warnings.isEmpty());

    warnings.clear();
    host(QUrl(QStringLiteral("qrc:/qml/resources/qml/NoSuchPanel.qml")));
    EXPECT_EQ(views[1]->rootObject(), nullptr);
}

// Nothing to show for the id: a picture without ink, of a bounded size whatever was asked.
bool isBlankAndSmall(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return true;
    if (pixmap.width() > vDataServer::maxPreviewSide ||
        pixmap.height() > vDataServer::maxPreviewSide)
        return false;
    // In this format a pixel is one QRgb, so rows can be read as such whatever the pixmap's own
    // format. Only alpha counts: transparent white passes, an opaque pixel fails whatever its
    // colour.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        if (std::any_of(row, row + image.width(), [](QRgb p) { return qAlpha(p) != 0; }))
            return false;
    }
    return true;
}

TEST_F(QmlPanelHostFixture, UnknownPreviewsAnswerABlankPicture)
{
    host(writeQml("Probe.qml", probeQml));
    auto *previews = static_cast<QQuickImageProvider *>(
        views[0]->engine()->imageProvider(QStringLiteral("previews")));
    ASSERT_NE(previews, nullptr);
    // Besides text and a negative number, the list holds twenty nines, which exceed the largest
    // unsigned 64-bit integer (about 1.8e19), and ids split by separators.
    for (const QString &id : {QStringLiteral("abc"), QStringLiteral(""), QStringLiteral("-1"),
                              QStringLiteral("99999999999999999999"), QStringLiteral("12/34"),
                              QStringLiteral("1-2-3-4"), QStringLiteral("x-y-z-w")}) {
        // QSize() is -1 x -1, so no size is asked for. A picture of 2^30 x 2^30 at 4 bytes a pixel
        // would need 2^62 bytes, so that request cannot be taken literally.
        for (const QSize &requested : {QSize(), QSize(32, 32), QSize(1 << 30, 1 << 30)}) {
            QSize size;
            const QPixmap answer = previews->requestPixmap(id, &size, requested);
            EXPECT_TRUE(isBlankAndSmall(answer))
                << id.toStdString() << " " << requested.width() << ": " << answer.width() << " x "
                << answer.height();
        }
    }
}

TEST(QmlPanelSources, NameTheDockPanels)
{
    EXPECT_EQ(propertiesPanelSource().toString(),
              QStringLiteral("qrc:/qml/resources/qml/GroupPanel.qml"));
    EXPECT_EQ(layersPanelSource().toString(),
              QStringLiteral("qrc:/qml/resources/qml/LayersPanel.qml"));
}

} // namespace
