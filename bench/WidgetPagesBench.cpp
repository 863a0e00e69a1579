// The widget property pages over a selection of linear templates (sections x 10 meshes x 10
// templates). Each figure stands beside a reference timed in the same run (counter "ratio"); the
// target of each figure is a counter too ("target_ms", or "target_ratio" for the growth):
// - the continuity page (AggregatedPropertiesWidget) built and shown for 10 control codes over
//   1,000 templates, against a page of 10 plain rows (a label and a slider each) built and shown;
// - the same page with 1,000 codes, per row, against 1,000 plain rows per row;
// - its growth from 1,000 to 2,000 codes (2,000 templates), against the growth of the plain rows;
// - TemplatesParamsWidget::load of a linear template, against four labelled spin boxes made and
//   set;
// - PropertiesWidget::fillPropertiesCombo over the 1,000 selected templates, against a combo box
//   cleared and filled with the same entries.
#include "BenchMain.h"

#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/GraphicsBaseData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "panels/AggregatedPropertiesWidget.h"
#include "panels/TemplatesParamsWidget.h"
#include "strokes/StrokesTemplateData.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

#include <malloc.h>
#include <time.h>

namespace {

constexpr quint32 linearKind = 0x01001101u;
constexpr int Continuity = 0x2010000;

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

// CPU time of this (the GUI) thread: on a loaded machine the wall time of a build also holds the
// time the thread waited for a core, which differs from one build to the next.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The CPU time of the last timed page or plain rows.
double lastCpuMs = 0.0;

// sections x 10 meshes x 10 linear templates in a document. With `codes` > 0 the templates'
// continuity values take that many distinct pairs, so the continuity page has one row per pair.
struct Page
{
    Page(int sections, int codes)
    {
        root = LrSectionData::create();
        int i = 0;
        for (int s = 0; s < sections; ++s) {
            const vxGraphics section = LrSectionData::create();
            root.as<GraphicsBaseData>()->appendChild(section);
            for (int m = 0; m < 10; ++m) {
                const vxGraphics mesh = FreeMeshData::create(QRectF(10, 10, 180, 80));
                section.as<GraphicsBaseData>()->appendChild(mesh);
                for (int t = 0; t < 10; ++t, ++i) {
                    const vxGraphics templ = createGraphicsObject(linearKind);
                    if (codes > 0) {
                        auto *data = static_cast<StrokesTemplateData *>(templ.data());
                        const int code = i % codes;
                        data->uplimit = code % 100;
                        data->downlimit = 155 + code / 100;
                    }
                    mesh.as<GraphicsBaseData>()->appendChild(templ);
                    templates.append(templ);
                }
            }
        }
        document = DocumentData::create(QSizeF(200, 100), 72);
        DocumentData::setModel(document, root);
        selection = GraphicsGroupData::create(templates);
    }
    ~Page() { document->dispose(); }

    vxGraphics root;
    vxGraphics document;
    vxGraphics selection;
    QVector<vxGraphics> templates;
};

// Lets the shown widget lay itself out and paint once, as the first frame on screen does.
void settle(QWidget *widget)
{
    widget->show();
    QCoreApplication::processEvents();
    widget->repaint();
}

// Every timed build starts alike: nothing left in the posted-event queue (Qt walks it on each
// compressible post) and the heap's freed blocks of the page before handed back, so that their
// consolidation does not land inside the next timing.
void settleBefore()
{
    QCoreApplication::sendPostedEvents();
    malloc_trim(0);
}

double timeAggregatedPage(const Page &page, int *rows, double *buildMs = nullptr)
{
    settleBefore();
    QElapsedTimer clock;
    const double cpu = threadCpuMs();
    clock.start();
    auto widget = std::make_unique<AggregatedPropertiesWidget>(page.selection, Continuity);
    widget->resize(252, 600);
    if (buildMs)
        *buildMs = threadCpuMs() - cpu;
    settle(widget.get());
    const double ms = msSince(clock);
    lastCpuMs = threadCpuMs() - cpu;
    if (rows)
        *rows = widget->controlList().size();
    return ms;
}

// The reference page: the same scroll area holding `rows` plain rows of a label and a slider.
double timePlainRows(int rows)
{
    settleBefore();
    QElapsedTimer clock;
    const double cpu = threadCpuMs();
    clock.start();
    auto widget = std::make_unique<QWidget>();
    widget->resize(252, 600);
    auto *outer = new QVBoxLayout(widget.get());
    auto *scroll = new QScrollArea(widget.get());
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *container = new QWidget();
    auto *column = new QVBoxLayout(container);
    for (int r = 0; r < rows; ++r) {
        auto *row = new QFrame(container);
        auto *line = new QHBoxLayout(row);
        line->addWidget(new QLabel(QStringLiteral("Row %1").arg(r), row));
        line->addWidget(new QSlider(Qt::Horizontal, row));
        column->addWidget(row);
    }
    scroll->setWidget(container);
    settle(widget.get());
    const double ms = msSince(clock);
    lastCpuMs = threadCpuMs() - cpu;
    return ms;
}

void BM_AggregatedPageTenCodes(benchmark::State &state)
{
    const Page page(10, 10);
    std::vector<double> subject, reference;
    int rows = 0;
    for (auto _ : state) {
        subject.push_back(timeAggregatedPage(page, &rows));
        reference.push_back(timePlainRows(10));
    }
    const double s = medianOf(subject), r = medianOf(reference);
    state.counters["rows"] = rows;
    state.counters["median_ms"] = s;
    state.counters["reference_ms"] = r;
    state.counters["ratio"] = r > 0 ? s / r : 0;
    state.counters["target_ms"] = 30;
}
BENCHMARK(BM_AggregatedPageTenCodes)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_AggregatedPagePerRow(benchmark::State &state)
{
    const int codes = int(state.range(0));
    const Page page(codes / 100, codes);
    std::vector<double> subject, reference;
    int rows = 0;
    for (auto _ : state) {
        subject.push_back(timeAggregatedPage(page, &rows));
        reference.push_back(timePlainRows(codes));
    }
    const double s = medianOf(subject), r = medianOf(reference);
    state.counters["rows"] = rows;
    state.counters["ms_per_row"] = rows > 0 ? s / rows : 0;
    state.counters["reference_ms_per_row"] = r / codes;
    state.counters["ratio"] = r > 0 ? s / r : 0;
    state.counters["target_ms"] = 2;
}
BENCHMARK(BM_AggregatedPagePerRow)->Arg(1000)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The growth from 1,000 to 2,000 codes, both timed in each iteration.
void BM_AggregatedPageGrowth(benchmark::State &state)
{
    const Page small(10, 1000);
    const Page large(20, 2000);
    // Wall and CPU milliseconds of the page at 1,000 and 2,000 codes and of the plain rows, and
    // the CPU milliseconds of the pages' construction alone.
    std::vector<double> wall[4], cpu[4], build[2];
    const auto page = [&](int k, const Page &p) {
        double b = 0.0;
        wall[k].push_back(timeAggregatedPage(p, nullptr, &b));
        cpu[k].push_back(lastCpuMs);
        build[k].push_back(b);
    };
    const auto plain = [&](int k, int rows) {
        wall[k].push_back(timePlainRows(rows));
        cpu[k].push_back(lastCpuMs);
    };
    // The order alternates, so that neither size always follows the other's teardown.
    bool smallFirst = true;
    for (auto _ : state) {
        if (smallFirst) {
            page(0, small);
            page(1, large);
            plain(2, 1000);
            plain(3, 2000);
        } else {
            page(1, large);
            page(0, small);
            plain(3, 2000);
            plain(2, 1000);
        }
        smallFirst = !smallFirst;
    }
    const auto growth = [](const std::vector<double> &a, const std::vector<double> &b) {
        const double m = medianOf(a);
        return m > 0 ? medianOf(b) / m : 0.0;
    };
    state.counters["ms_1000"] = medianOf(wall[0]);
    state.counters["ms_2000"] = medianOf(wall[1]);
    state.counters["growth"] = growth(wall[0], wall[1]);
    state.counters["reference_growth"] = growth(wall[2], wall[3]);
    state.counters["ratio"] = state.counters["reference_growth"] > 0
                                  ? state.counters["growth"] / state.counters["reference_growth"]
                                  : 0;
    state.counters["cpu_growth"] = growth(cpu[0], cpu[1]);
    state.counters["reference_cpu_growth"] = growth(cpu[2], cpu[3]);
    state.counters["build_cpu_growth"] = growth(build[0], build[1]);
    state.counters["target_ratio"] = 2.2;
}
BENCHMARK(BM_AggregatedPageGrowth)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_TemplateParamsLoad(benchmark::State &state)
{
    const Page page(1, 0);
    const vxGraphics templ = page.templates.first();
    TemplatesParamsWidget widget;
    widget.resize(252, 200);
    widget.load(templ);
    settle(&widget);
    std::vector<double> subject, reference;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        widget.load(templ);
        QCoreApplication::processEvents();
        subject.push_back(msSince(clock));

        // Four labelled number fields made, set and laid out: what the form holds for a line.
        clock.start();
        QWidget plain;
        auto *form = new QFormLayout(&plain);
        for (int row = 0; row < 4; ++row) {
            auto *spin = new QDoubleSpinBox(&plain);
            spin->setDecimals(3);
            spin->setRange(0, 2);
            spin->setValue(0.5);
            form->addRow(QStringLiteral("Row %1: ").arg(row), spin);
        }
        plain.adjustSize();
        QCoreApplication::processEvents();
        reference.push_back(msSince(clock));
    }
    const double s = medianOf(subject), r = medianOf(reference);
    state.counters["median_ms"] = s;
    state.counters["reference_ms"] = r;
    state.counters["ratio"] = r > 0 ? s / r : 0;
    state.counters["target_ms"] = 3;
}
BENCHMARK(BM_TemplateParamsLoad)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_FillPropertiesCombo(benchmark::State &state)
{
    const Page page(10, 0);
    PropertiesWidget widget;
    widget.resize(252, 600);
    widget._selection_group_changed(page.selection);
    settle(&widget);
    QStringList texts;
    QList<uint> ids;
    for (int i = 0; i < widget.propertiesCombo->count(); ++i) {
        texts << widget.propertiesCombo->itemText(i);
        ids << widget.propertiesCombo->itemData(i).toUInt();
    }
    QComboBox plain;
    std::vector<double> subject, reference;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        widget.fillPropertiesCombo();
        QCoreApplication::processEvents();
        subject.push_back(msSince(clock));

        clock.start();
        plain.clear();
        for (int i = 0; i < texts.size(); ++i)
            plain.addItem(texts[i], ids[i]);
        plain.setCurrentIndex(0);
        QCoreApplication::processEvents();
        reference.push_back(msSince(clock));
    }
    const double s = medianOf(subject), r = medianOf(reference);
    state.counters["entries"] = texts.size();
    state.counters["median_ms"] = s;
    state.counters["reference_ms"] = r;
    state.counters["ratio"] = r > 0 ? s / r : 0;
    state.counters["target_ms"] = 5;
}
BENCHMARK(BM_FillPropertiesCombo)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
