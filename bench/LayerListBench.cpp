// The widget layers list over 1,110 rows: 10 sections x 10 meshes x 10 templates, all expanded
// (1,111 with the root's row). Each figure stands beside a reference timed in the same run
// (counter "ratio"):
// - the list's first build, per row, against stacking the same number of plain labels in a
//   vertical layout;
// - a rebuild after the selection moved from one template to another (rows kept, only the two
//   changed rows restyled: counter "restyled_rows") against a rebuild with nothing changed.
#include "BenchMain.h"

#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "panels/ListRowWidget.h"
#include "panels/ListWidget.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Takes its samples by value, since nth_element reorders them and the caller's vector must keep
// its order. An even count yields the upper of the two middle samples: 50 samples give index 25,
// the 26th smallest. No samples give 0.
double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Reads nanoseconds because elapsed() counts whole milliseconds, too coarse once the time is
// divided by the number of rows.
double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Owns the tree that the list shows. Declare it before any ShownList using it, so that the list is
// destroyed before the document is disposed.
struct Document
{
    Document()
    {
        document = DocumentData::create(QSizeF(200, 200), 72);
        const vxGraphics root = DocumentData::model(document);
        for (int s = 0; s < 10; ++s) {
            const vxGraphics section = LrSectionData::create(QStringLiteral("section"));
            root.as<GraphicsBaseData>()->appendChild(section);
            for (int m = 0; m < 10; ++m) {
                const vxGraphics mesh = FreeMeshData::create(QRectF(10, 10, 50, 40));
                section.as<GraphicsBaseData>()->appendChild(mesh);
                for (int t = 0; t < 10; ++t) {
                    const vxGraphics templ = LinearStrokesTemplateData::create();
                    mesh.as<GraphicsBaseData>()->appendChild(templ);
                    // Stored in tree order: template t of mesh m in section s sits at index s *
                    // 100 + m * 10 + t.
                    templates.push_back(templ);
                }
                groups.push_back(mesh);
            }
            groups.push_back(section);
        }
    }
    ~Document() { document->dispose(); }
    // The list collapses the meshes when it hears of the document: opened again, as a person
    // would have them.
    void expandAll()
    {
        for (const vxGraphics &g : groups)
            g->expanded = true;
    }

    vxGraphics document;
    std::vector<vxGraphics> groups;
    std::vector<vxGraphics> templates;
};

// Holds a list in a shown window, as the panel holds it.
struct ShownList
{
    explicit ShownList(Document &doc)
    {
        window.resize(420, 600);
        window.show();
        // The window is the parent and deletes the list, so the raw pointer needs no cleanup.
        list = new ListWidget(&window);
        QMetaObject::invokeMethod(list, "_document_installed", Q_ARG(TGraphicsBase, doc.document));
        doc.expandAll();
    }
    // Called by name, so a renamed slot shows up only at run time. On the list's own thread the
    // call is direct and the rebuild has finished when it returns, which the timers rely on.
    void rebuild() { QMetaObject::invokeMethod(list, "_update_list"); }

    QWidget window;
    ListWidget *list = nullptr;
};

struct StyleCounter : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        // False lets the event go on to the row, so counting does not alter the restyling being
        // measured.
        return false;
    }
};

// Every round makes a new list over the same document, so no rows can be reused. The counters come
// from the inner timers; the benchmark's own time also includes making the windows.
void BM_ListFirstBuildPerRow(benchmark::State &state)
{
    Document doc;
    std::vector<double> subject, reference;
    int rows = 0;
    for (auto _ : state) {
        {
            ShownList shown(doc);
            QElapsedTimer timer;
            timer.start();
            shown.rebuild();
            rows = shown.list->rowCount();
            subject.push_back(msSince(timer) / std::max(rows, 1));
        }
        // Widgets left to deleteLater are destroyed here, outside both timers, instead of piling
        // up over the rounds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        {
            QWidget window;
            window.resize(420, 600);
            window.show();
            auto *frame = new QFrame(&window);
            QElapsedTimer timer;
            timer.start();
            auto *layout = new QVBoxLayout(frame);
            for (int i = 0; i < rows; ++i)
                layout->addWidget(new QLabel(QStringLiteral("section"), frame));
            // Kept inside the timed part so that the reference also pays for measuring the labels
            // and sizing the frame.
            frame->adjustSize();
            reference.push_back(msSince(timer) / std::max(rows, 1));
        }
    }
    const double s = medianOf(subject);
    const double r = medianOf(reference);
    state.counters["rows"] = rows;
    state.counters["ms_per_row"] = s;
    state.counters["reference_ms_per_row"] = r;
    state.counters["ratio"] = r > 0 ? s / r : 0;
}
BENCHMARK(BM_ListFirstBuildPerRow)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ListRebuildAfterSelectionChange(benchmark::State &state)
{
    Document doc;
    ShownList shown(doc);
    shown.rebuild();
    StyleCounter counter;
    std::vector<ListRowWidget *> rows;
    for (int i = 0; i < shown.list->rowCount(); ++i) {
        // These pointers record which widget showed each row after the first build; the loop later
        // compares them by address.
        rows.push_back(shown.list->rowAt(i));
        rows.back()->installEventFilter(&counter);
    }
    std::vector<double> subject, reference;
    int restyled = 0;
    bool kept = true;
    size_t next = 0;
    // One template is selected and built in before timing, so the first round already moves a
    // selection like the later ones.
    doc.templates[0]->selected = true;
    shown.rebuild();
    for (auto _ : state) {
        doc.templates[next]->selected = false;
        // 37 shares no factor with the 1,000 templates, so the 50 rounds pick different ones: 37,
        // 74, and so on to 999, then 36. Each step also leaves the current mesh.
        next = (next + 37) % doc.templates.size();
        doc.templates[next]->selected = true;
        counter.count = 0;
        QElapsedTimer timer;
        timer.start();
        shown.rebuild();
        subject.push_back(msSince(timer));
        // Keeps the worst round. The counter was cleared just before this rebuild, so earlier
        // events are not included.
        restyled = std::max(restyled, counter.count);

        // The selection is untouched since the last rebuild, so this one measures the cost of
        // finding nothing to change.
        timer.restart();
        shown.rebuild();
        reference.push_back(msSince(timer));
        // Runs after both times are taken. One replaced widget in any round leaves the flag false
        // for good.
        for (size_t i = 0; i < rows.size(); ++i)
            kept = kept && shown.list->rowAt(int(i)) == rows[i];
    }
    doc.templates[next]->selected = false;
    const double s = medianOf(subject);
    const double r = medianOf(reference);
    state.counters["rows"] = double(rows.size());
    state.counters["median_ms"] = s;
    state.counters["reference_ms"] = r;
    state.counters["ratio"] = r > 0 ? s / r : 0;
    state.counters["restyled_rows"] = restyled;
    state.counters["rows_kept"] = kept ? 1 : 0;
}
BENCHMARK(BM_ListRebuildAfterSelectionChange)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
