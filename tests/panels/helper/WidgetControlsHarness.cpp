// A window with a continuity control over two templates (brightness limits 127 and 227), for a
// test that drives it from outside with xdotool. It prints where the upper handle is, then the
// stored limits of both templates after every finished edit.

#include "meshes/FreeMeshData.h"
#include "model/GraphicsBaseData.h"
#include "panels/LineAdvancedControl.h"
#include "panels/LineControl.h"
#include "project/DocumentKinds.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/SanitizerDefaults.h"

#include <QApplication>
#include <QFrame>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerDocumentKinds();

    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 40, 40));
    QList<vxGraphics> templates;
    for (int i = 0; i < 2; ++i) {
        const vxGraphics t = LinearStrokesTemplateData::create();
        StrokesTemplateData::fromHandle(t)->uplimit = 127;
        StrokesTemplateData::fromHandle(t)->downlimit = 227;
        mesh.as<GraphicsBaseData>()->appendChild(t);
        templates.append(t);
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Continuity control"));
    auto *layout = new QVBoxLayout(&window);
    auto *control = new LineAdvancedControl(&window);
    layout->addWidget(control);
    layout->addStretch();
    for (const vxGraphics &t : templates)
        control->addObject(t);

    QObject::connect(&control->notifier, &PropertiesControlNotifier::editingFinished, [&] {
        std::printf("limits");
        for (const vxGraphics &t : templates) {
            const StrokesTemplateData *d = StrokesTemplateData::fromHandle(t);
            std::printf(" %d %d", d->uplimit, d->downlimit);
        }
        std::printf("\n");
        std::fflush(stdout);
    });

    window.resize(500, 320);
    window.show();
    // Once the window is placed: where the upper handle's middle is on the screen.
    QTimer::singleShot(500, [control] {
        QFrame *handle = control->lineControl->upButton;
        const QPoint middle =
            handle->mapToGlobal(QPoint(handle->width() / 2, handle->height() / 2));
        std::printf("handle %d %d %d\n", middle.x(), middle.y(), control->lineControl->width());
        std::fflush(stdout);
    });
    return app.exec();
}
