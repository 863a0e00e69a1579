// Hosting a QML panel as the main window does at start-up: a Controls 1 panel
// of about 80 controls, made after a first view has paid the process's one-time
// OpenGL set-up.

#include "app/QmlPanelHost.h"
#include "bench/BenchMain.h"
#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataServer.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

namespace {

// Writes four controls in each of 20 rounds. Round 13, for example, gives the label "Value 13", a
// slider at 3 / 10, a checked box and a spin box bound to devicePixelRatio * 13.
QByteArray controlsPanel()
{
    QByteArray qml = "import QtQuick 2.0\nimport QtQuick.Controls 1.4\n"
                     "Column {\n    width: 240\n    property var server: dataServer\n";
    for (int i = 0; i < 20; ++i) {
        qml += "    Label { text: \"Value " + QByteArray::number(i) +
               "\" }\n"
               "    Slider { width: 200; value: " +
               QByteArray::number(i % 10) +
               " / 10 }\n"
               "    CheckBox { text: \"On\"; checked: " +
               (i % 2 ? "true" : "false") +
               " }\n"
               "    SpinBox { maximumValue: 100; value: devicePixelRatio * " +
               QByteArray::number(i) + " }\n";
    }
    return qml + "}\n";
}

void BM_QmlPanelHostedAfterTheFirst(benchmark::State &state)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Panel.qml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(controlsPanel()) <= 0) {
        state.SkipWithError("cannot write the panel");
        return;
    }
    // Closing flushes the text to disk, where the QML engine reads it by URL.
    file.close();
    const QUrl source = QUrl::fromLocalFile(file.fileName());
    // Declared before the window, so it outlives the panels the window still holds at the end.
    vDataServer server;
    QMainWindow window;
    QtQuick2ApplicationViewer *first = nullptr;
    createQmlPanel(&window, &server, source, first); // kept by the window
    for (auto _ : state) {
        QtQuick2ApplicationViewer *view = nullptr;
        QWidget *container = createQmlPanel(&window, &server, source, view);
        // A view whose QML failed to load has no root object; timing it would measure nothing
        // useful.
        if (!view->rootObject()) {
            state.SkipWithError("the panel did not load");
            break;
        }
        // Deleting off the clock leaves only the hosting in the figure, and keeps panels from
        // piling up in the window.
        state.PauseTiming();
        delete container; // and the view it holds
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QmlPanelHostedAfterTheFirst)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // The main window is a widget, so the run needs a QApplication rather than a QGuiApplication.
    return runBenchmarks<QApplication>(argc, argv, BenchDisplay::WhenAvailable);
}
