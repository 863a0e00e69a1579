// The widget layer panels on a page of sections x 10 free meshes x 10 linear templates (10
// sections: 1,110 rows below the root). Each figure stands beside a reference timed in the same
// run (counter "ratio"); run under xvfb-run for the shown panels.
// Tree form:
// - vProjectTreeModel::updateSelection over every row, one template in ten selected, against a
//   plain walk of the same tree that only counts the selected objects (what any copy of the
//   selection must read); the arguments 1, 5, 10 and 20 sections show it linear ("us_per_row");
// - vLayersForm::invalidateModel with 100 rows expanded (the root, the sections, the rest
//   meshes), laid out, against the reset of the same model alone.
// Row list (1,111 rows with the root's, everything expanded):
// - the list's first build, per row, against stacking the same number of plain labels in a
//   vertical layout;
// - a rebuild after the selection moved from one template to another (rows kept, only the two
//   changed rows restyled: counter "restyled_rows") against a rebuild with nothing changed.
#include "BenchMain.h"

#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "panels/ListRowWidget.h"
#include "panels/ListWidget.h"
#include "panels/vLayersForm.h"
#include "panels/vProjectTreeModel.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr quint32 linearKind = 0x01001101u;

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void report(benchmark::State &state, std::vector<double> &subject, std::vector<double> &reference)
{
    const double s = medianOf(subject);
    const double r = medianOf(reference);
    state.counters["median_ms"] = s;
    state.counters["reference_ms"] = r;
    state.counters["ratio"] = r > 0 ? s / r : 0;
}

void add(const vxGraphics &parent, const vxGraphics &child)
{
    static_cast<GraphicsBaseData *>(parent.data())->appendChild(child);
}

struct TreePage
{
    explicit TreePage(int sections)
    {
        root = LrSectionData::create();
        for (int s = 0; s < sections; ++s) {
            const vxGraphics section = LrSectionData::create();
            add(root, section);
            sectionList.append(section);
            for (int m = 0; m < 10; ++m) {
                const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 100, 100));
                add(section, mesh);
                meshes.append(mesh);
                for (int t = 0; t < 10; ++t) {
                    const vxGraphics templ = createGraphicsObject(linearKind);
                    templ->selected = t == 3;
                    add(mesh, templ);
                    ++rows;
                }
                ++rows;
            }
            ++rows;
        }
        document = DocumentData::create(QSizeF(100, 100), 72);
        DocumentData::setModel(document, root);
    }
    ~TreePage() { document->dispose(); }
    vxGraphics root;
    vxGraphics document;
    QVector<vxGraphics> sectionList;
    QVector<vxGraphics> meshes;
    int rows = 0;
};

int countSelected(const vxGraphics &root)
{
    int count = 0;
    QVector<vxGraphics> pending{root};
    while (!pending.isEmpty()) {
        const vxGraphics o = pending.takeLast();
        count += o->selected ? 1 : 0;
        const auto *base = static_cast<GraphicsBaseData *>(o.data());
        if ((o->classId() & 0x01001100u) == 0x01001100u)
            continue;
        for (int i = base->childCount() - 1; i >= 0; --i)
            pending.append(base->childAt(i));
    }
    return count;
}

void BM_TreeUpdateSelection(benchmark::State &state)
{
    TreePage page(int(state.range(0)));
    vProjectTreeModel model;
    model.setModel(page.root);
    QItemSelectionModel selection(&model);
    model.updateSelection(&selection); // every node made once, as a shown tree has them
    std::vector<double> subject, reference;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        model.updateSelection(&selection);
        subject.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        benchmark::DoNotOptimize(countSelected(page.root));
        reference.push_back(timer.nsecsElapsed() / 1e6);
    }
    report(state, subject, reference);
    state.counters["rows"] = page.rows;
    state.counters["us_per_row"] = medianOf(subject) * 1000.0 / page.rows;
    state.counters["selected"] = selection.selectedIndexes().size();
}
BENCHMARK(BM_TreeUpdateSelection)
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

void BM_TreeInvalidateModel(benchmark::State &state)
{
    TreePage page(10);
    // Nothing selected: a selection would open its mesh, and the count of open rows is the point.
    for (const vxGraphics &mesh : page.meshes) {
        const auto *base = static_cast<GraphicsBaseData *>(mesh.data());
        for (int i = 0; i < base->childCount(); ++i)
            base->childAt(i)->selected = false;
    }
    vLayersForm form(nullptr);
    form.resize(300, 600);
    form.setDocument(page.document);
    form.show();
    QElapsedTimer waited;
    waited.start();
    while (!(form.windowHandle() && form.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    vProjectTreeModel *model = form.treeModel();
    // The root is expanded by setDocument: 10 sections and 89 meshes more make 100.
    for (const vxGraphics &s : page.sectionList)
        form.treeView->expand(model->indexOfObject(s));
    for (int i = 0; i < 89; ++i)
        form.treeView->expand(model->indexOfObject(page.meshes.at(i)));
    if (form.expandedIds().size() != 100) {
        const std::string message =
            "not 100 rows expanded: " + std::to_string(form.expandedIds().size());
        state.SkipWithError(message.c_str());
        return;
    }
    const vxGraphics last = page.meshes.at(88);
    std::vector<double> subject, reference;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        form.invalidateModel();
        benchmark::DoNotOptimize(form.treeView->visualRect(model->indexOfObject(last)));
        subject.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        model->refresh();
        benchmark::DoNotOptimize(form.treeView->visualRect(model->index(0, 0)));
        reference.push_back(timer.nsecsElapsed() / 1e6);
        // The reference's reset closed the rows: the form opens them again unmeasured.
        state.PauseTiming();
        form.invalidateModel();
        state.ResumeTiming();
    }
    report(state, subject, reference);
    state.counters["expanded"] = form.expandedIds().size();
}
BENCHMARK(BM_TreeInvalidateModel)->Iterations(50)->Unit(benchmark::kMillisecond);

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

struct ListPage
{
    ListPage()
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
                    templates.push_back(templ);
                }
                groups.push_back(mesh);
            }
            groups.push_back(section);
        }
    }
    ~ListPage() { document->dispose(); }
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
    explicit ShownList(ListPage &doc)
    {
        window.resize(420, 600);
        window.show();
        // Shown, as in the panel: rows placed in a shown list lay it out.
        list = new ListWidget(&window);
        list->resize(window.size());
        list->show();
        QMetaObject::invokeMethod(list, "_document_installed", Q_ARG(TGraphicsBase, doc.document));
        doc.expandAll();
    }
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
        return false;
    }
};

void BM_ListFirstBuildPerRow(benchmark::State &state)
{
    ListPage doc;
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
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        {
            QWidget window;
            window.resize(420, 600);
            window.show();
            auto *frame = new QFrame(&window);
            frame->resize(window.size());
            frame->show();
            QElapsedTimer timer;
            timer.start();
            auto *layout = new QVBoxLayout(frame);
            for (int i = 0; i < rows; ++i)
                layout->addWidget(new QLabel(QStringLiteral("section"), frame));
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
    ListPage doc;
    ShownList shown(doc);
    shown.rebuild();
    StyleCounter counter;
    std::vector<ListRowWidget *> rows;
    for (int i = 0; i < shown.list->rowCount(); ++i) {
        rows.push_back(shown.list->rowAt(i));
        rows.back()->installEventFilter(&counter);
    }
    std::vector<double> subject, reference;
    int restyled = 0;
    bool kept = true;
    size_t next = 0;
    doc.templates[0]->selected = true;
    shown.rebuild();
    for (auto _ : state) {
        doc.templates[next]->selected = false;
        next = (next + 37) % doc.templates.size();
        doc.templates[next]->selected = true;
        counter.count = 0;
        QElapsedTimer timer;
        timer.start();
        shown.rebuild();
        subject.push_back(msSince(timer));
        restyled = std::max(restyled, counter.count);

        timer.restart();
        shown.rebuild();
        reference.push_back(msSince(timer));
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
    return runBenchmarks<QApplication>(argc, argv, BenchDisplay::WhenAvailable);
}
