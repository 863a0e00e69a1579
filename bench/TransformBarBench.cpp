// The transform bar above the canvas and the source images dialog: a selection change over a
// thousand forms, an X edit of two hundred, and the dialog's refresh of a page-sized picture.

#include "app/MainWindow.h"
#include "app/SourceImagesForm.h"
#include "app/TransformBar.h"
#include "bench/BenchMain.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "project/UndoCommands.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>

namespace {

// `count` free meshes in the model of a document installed on the window's canvas.
struct FormsOnCanvas
{
    MainWindow window;
    vGLWidget *canvas = window.findChild<vGLWidget *>();
    TransformBar *bar = window.findChild<TransformBar *>(QStringLiteral("transformBar"));
    vxGraphics document = DocumentData::create(QSizeF(600, 600), 72);
    QList<TGraphicsBase> forms;

    explicit FormsOnCanvas(int count)
    {
        const vxGraphics model = DocumentData::model(document);
        {
            DocumentGuard::Hold hold;
            for (int i = 0; i < count; ++i) {
                const vxGraphics mesh =
                    FreeMeshData::create(QRectF(i % 40 * 14, i / 40 * 30, 12, 25));
                mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
                model.as<GraphicsBaseData>()->appendChild(mesh);
                forms << mesh;
            }
        }
        canvas->setDocument(document);
        vEnvironment::instance()->setModel(model);
        emit vEnvironment::instance()->showWorkspaceRequest();
        canvas->selectObjects(forms, true);
    }
    ~FormsOnCanvas() { vEnvironment::instance()->setModel(vxGraphics()); }
};

// Reference: the joint bounds of the thousand forms, which every collection reads once.
void BM_JointBoundsOfThousandForms(benchmark::State &state)
{
    FormsOnCanvas scene(1000);
    QVector<vxGraphics> list;
    for (const vxGraphics &form : scene.forms)
        list << form;
    const vxGraphics group = GraphicsGroupData::create(list);
    for (auto _ : state)
        benchmark::DoNotOptimize(group.as<GraphicsGroupData>()->boundingRect());
}
BENCHMARK(BM_JointBoundsOfThousandForms)->Unit(benchmark::kMicrosecond);

// The bar's answer to a selection change: collect the forms, refresh every control.
void BM_BarSelectionChangeThousandForms(benchmark::State &state)
{
    FormsOnCanvas scene(1000);
    for (auto _ : state)
        scene.bar->_selection_changed();
    state.counters["forms"] = scene.bar->collectedForms().as<GraphicsGroupData>()->childCount();
}
BENCHMARK(BM_BarSelectionChangeThousandForms)->Unit(benchmark::kMillisecond);

// Reference: the same translation pushed straight on the stack, undone between rounds.
void BM_PushTranslationTwoHundredForms(benchmark::State &state)
{
    FormsOnCanvas scene(200);
    for (auto _ : state) {
        scene.canvas->pushUndoCommand(
            new commChangeTransformation(QStringLiteral("Edit X"), scene.forms,
                                         QTransform::fromTranslate(3, 0), scene.canvas),
            true);
        scene.canvas->validateObjects();
        state.PauseTiming();
        scene.canvas->undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PushTranslationTwoHundredForms)->Unit(benchmark::kMillisecond);

// A typed X value over two hundred forms: the step pushed and the canvas validated.
void BM_BarEditXTwoHundredForms(benchmark::State &state)
{
    FormsOnCanvas scene(200);
    int i = 0;
    for (auto _ : state) {
        scene.bar->editX->setText(QString::number(10 + (i++ & 1)));
        scene.bar->doEditX();
        scene.canvas->validateObjects();
    }
}
BENCHMARK(BM_BarEditXTwoHundredForms)->Unit(benchmark::kMillisecond);

// An A4 picture at 300 dpi.
const vxGraphics &pagePicture()
{
    static const vxGraphics picture = [] {
        QImage image(2480, 3508, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
        }
        return PictData::create(image, 1, 1);
    }();
    return picture;
}

// Reference: the blurred copy alone.
void BM_BlurredCopyPageBlur10(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PictData::blurredCopy(pagePicture(), {0, 10}));
}
BENCHMARK(BM_BlurredCopyPageBlur10)->Unit(benchmark::kMillisecond);

// The dialog's refresh of the same picture at blur 10: the copy and the label's pixmap.
void BM_DialogRefreshPageBlur10(benchmark::State &state)
{
    ImageForm form;
    form.setPicture(pagePicture(), {0, 10});
    for (auto _ : state)
        form.refresh();
}
BENCHMARK(BM_DialogRefreshPageBlur10)->Unit(benchmark::kMillisecond);

// Fifty slider moves of a drag, then the release: the moves only restart the delay.
void BM_DialogSliderDragPageBlur(benchmark::State &state)
{
    ImageForm form;
    form.setPicture(pagePicture(), {0, 0});
    int refreshes = 0;
    for (auto _ : state) {
        const int before = form.refreshCount();
        for (int value = 1; value <= 50; ++value) {
            form.horizontalSlider->setValue(value % 11);
            emit form.horizontalSlider->sliderMoved(value % 11);
        }
        emit form.horizontalSlider->sliderReleased();
        refreshes += form.refreshCount() - before;
    }
    state.counters["refreshes_per_drag"] = double(refreshes) / double(state.iterations());
}
BENCHMARK(BM_DialogSliderDragPageBlur)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    return runBenchmarks<QApplication>(argc, argv, BenchDisplay::WhenAvailable);
}
