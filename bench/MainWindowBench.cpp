// The main window's answers to frequent events: a resize, and a selection change in a large model.

#include "app/MainWindow.h"
#include "bench/BenchMain.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/vEnvironment.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QResizeEvent>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

#include <memory>

namespace {

// Ten recent projects that exist, written where the window reads them.
void writeRecentFiles(const QTemporaryDir &folder)
{
    QSettings store("tessarin_config", "project_config");
    store.beginWriteArray("recent_files");
    for (int i = 0; i < 10; ++i) {
        const QString path = folder.filePath(QStringLiteral("project %1.kvrx").arg(i));
        QFile(path).open(QIODevice::WriteOnly);
        store.setArrayIndex(i);
        store.setValue("project_name", path);
    }
    store.endArray();
}

void resizeBackAndForth(QWidget &window, benchmark::State &state)
{
    const QSize sizes[] = {QSize(1200, 800), QSize(1180, 790)};
    int i = 0;
    for (auto _ : state) {
        QResizeEvent event(sizes[i & 1], sizes[(i + 1) & 1]);
        QCoreApplication::sendEvent(&window, &event);
        ++i;
    }
}

// Reference: the same event on a plain window with a status bar of four labels.
void BM_ResizePlainWindow(benchmark::State &state)
{
    QMainWindow window;
    for (int i = 0; i < 4; ++i)
        window.statusBar()->addWidget(new QLabel(QStringLiteral("label %1").arg(i)), i);
    window.resize(1200, 800);
    resizeBackAndForth(window, state);
}
BENCHMARK(BM_ResizePlainWindow)->Unit(benchmark::kMicrosecond);

// The window on its workspace, with ten recent projects in the settings when it starts.
struct WorkspaceWithRecentFiles
{
    QTemporaryDir folder;
    bool written = (writeRecentFiles(folder), true);
    MainWindow window;

    WorkspaceWithRecentFiles()
    {
        emit vEnvironment::instance()->showWorkspaceRequest();
        window.resize(1200, 800);
    }
};

void BM_ResizeMainWindowWithTenRecentFiles(benchmark::State &state)
{
    WorkspaceWithRecentFiles shown;
    resizeBackAndForth(shown.window, state);
}
BENCHMARK(BM_ResizeMainWindowWithTenRecentFiles)->Unit(benchmark::kMicrosecond);

// What a resize cost when it ran the whole title and status-bar update, which rereads and
// rewrites the recent-files settings and rebuilds their menu.
void BM_FullStatusBarUpdateWithTenRecentFiles(benchmark::State &state)
{
    WorkspaceWithRecentFiles shown;
    for (auto _ : state)
        QMetaObject::invokeMethod(&shown.window, "_update_status_bar");
}
BENCHMARK(BM_FullStatusBarUpdateWithTenRecentFiles)->Unit(benchmark::kMicrosecond);

// A model of a thousand free meshes on the canvas.
vxGraphics thousandMeshes()
{
    const vxGraphics document = DocumentData::create(QSizeF(210, 297), 72);
    const vxGraphics model = DocumentData::model(document);
    DocumentGuard::Hold hold;
    for (int i = 0; i < 1000; ++i) {
        const vxGraphics mesh = FreeMeshData::create(QRectF(i % 40 * 14, i / 40 * 30, 12, 25));
        mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
        model.as<GraphicsBaseData>()->appendChild(mesh);
    }
    return document;
}

void selectEachInTurn(vGLWidget *canvas, const vxGraphics &document, benchmark::State &state)
{
    const vxGraphics model = DocumentData::model(document);
    const auto *root = model.as<GraphicsBaseData>();
    int i = 0;
    for (auto _ : state) {
        canvas->selectObjects({root->childAt(i % root->childCount())}, true);
        i += 37;
    }
}

// Reference: the same selection changes on a canvas with no window listening.
void BM_SelectionChangeBareCanvas(benchmark::State &state)
{
    const vxGraphics document = thousandMeshes();
    vGLWidget canvas(nullptr, 0);
    canvas.setDocument(document);
    vEnvironment::instance()->setModel(DocumentData::model(document));
    selectEachInTurn(&canvas, document, state);
    vEnvironment::instance()->setModel(vxGraphics());
}
BENCHMARK(BM_SelectionChangeBareCanvas)->Unit(benchmark::kMicrosecond);

void BM_SelectionChangeInMainWindow(benchmark::State &state)
{
    const vxGraphics document = thousandMeshes();
    MainWindow window;
    vGLWidget *canvas = window.findChild<vGLWidget *>();
    canvas->setDocument(document);
    vEnvironment::instance()->setModel(DocumentData::model(document));
    emit vEnvironment::instance()->showWorkspaceRequest();
    selectEachInTurn(canvas, document, state);
    vEnvironment::instance()->setModel(vxGraphics());
}
BENCHMARK(BM_SelectionChangeInMainWindow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    return runBenchmarks<QApplication>(argc, argv, BenchDisplay::WhenAvailable);
}
