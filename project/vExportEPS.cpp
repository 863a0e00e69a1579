/*
 * Writes an object tree as PostScript text, framed by a header and footer in the AI and EPS modes
 * and bare in other modes. write() fills the shared state, makes one root and hands it to
 * writeTree(), which walks the tree twice: first to count steps, then to write. writeObject()
 * picks the branch for each node and passes the context down by copy where a branch changes its
 * level or transform. Both walks must add the same steps in writeStrokesGroup(), or the
 * percentages drift.
 */
#include "project/vExportEPS.h"

#include "model/AppLog.h"
#include "model/ClassIds.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/MaxLevelsCounter.h"
#include "model/ProgressClock.h"
#include "model/vEnvironment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace {

const QString ExportTitle = QStringLiteral("Export");
const QString PrologResource = QStringLiteral(":/headers/resources/files/header_eps.txt");
const QString TrailerResource = QStringLiteral(":/headers/resources/files/footer_eps.txt");

bool isFamily(const vxGraphics &object, quint32 family)
{
    // Every bit of the family must be set; sharing some of them is not enough.
    return (object->classId() & family) == family;
}

bool isGroup(const vxGraphics &object)
{
    return (object->classId() & 0x100u) != 0;
}

// A snapshot of the children: processing events during the walk may change the live list, and
// the handles keep the walked objects alive meanwhile.
QVector<vxGraphics> epsChildrenOf(const vxGraphics &group)
{
    const auto *base = group.as<GraphicsBaseData>();
    QVector<vxGraphics> out;
    // A handle that gives no GraphicsBaseData counts as having no children.
    const int count = base ? base->childCount() : 0;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (const vxGraphics child = base->childAt(i))
            out.append(child);
    }
    return out;
}

// Box numbers are finite or the box is unusable; a page of NaN would write "nan" into the DSC.
bool finiteBox(double x, double y, double w, double h)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h);
}

} // namespace

vExportEPS::vExportEPS(const QList<vxGraphics> &objects, const QRectF &page,
                       const ExportContext &context, double scale, bool includeHidden)
    : objects(objects), page(page), context(context), mode(context.format), scale(scale),
      includeHidden(includeHidden)
{}

// The object given here becomes the root itself, while the list form has its objects gathered into
// a new group by write().
vExportEPS::vExportEPS(const vxGraphics &object, const QRectF &page, const ExportContext &context,
                       double scale, bool includeHidden)
    : object(object), page(page), context(context), mode(context.format), scale(scale),
      includeHidden(includeHidden)
{}

vExportEPS::~vExportEPS() = default;

QTransform vExportEPS::pageTransform(const QRectF &page, double scale)
{
    const double x = page.x();
    const double y = page.y();
    const double H = page.height() * scale;
    QTransform t;
    // Qt applies the last call first: the page corner goes to the origin, y is scaled and flipped,
    // then the result moves back. For a page at (10, 20) with height 100 and scale 2, H is 200, so
    // the top corner (10, 20) lands on (10, 220) and the bottom one (10, 120) on (10, 20).
    t.translate(x, y + H);
    t.scale(scale, -scale);
    t.translate(-x, -y);
    return t;
}

bool vExportEPS::write(QTextStream &stream)
{
    // The walk reads the whole tree, and lets events through on the way: a running pass pauses
    // at its next checkpoint until the text is complete.
    std::optional<DocumentGuard::Hold> read;
    // Being optional, the hold can be skipped when a workerSession is set; otherwise it lasts
    // until write() returns.
    if (!workerSession)
        read.emplace(DocumentGuard::Read);
    // Starts from a fresh state so that the same exporter can write again. The page size is
    // scaled, its origin is not.
    state = EpsWriteState();
    state.x = page.x();
    state.y = page.y();
    state.W = page.width() * scale;
    state.H = page.height() * scale;
    state.stream = &stream;
    state.mode = mode;
    state.scale = scale;
    state.includeHidden = includeHidden;
    context.transform = pageTransform(page, scale);

    vxGraphics root = object;
    if (!root) {
        QVector<vxGraphics> list;
        for (const vxGraphics &o : qAsConst(objects)) {
            // Null handles are dropped, so an empty list still gives a root, just one without
            // children.
            if (o)
                list.append(o);
        }
        root = GraphicsGroupData::create(list);
    }
    ExportContext walkContext = context;
    const bool written = writeTree(root, walkContext);
    // The stream buffers its text, so a device error may show in the status only after the flush.
    stream.flush();
    return written && stream.status() == QTextStream::Ok;
}

bool vExportEPS::writeFile(const QString &path)
{
    // The text goes to a temporary file that replaces the target on commit, so a failed export
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream stream(&file);
    if (!write(stream)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool vExportEPS::writeTree(const vxGraphics &root, ExportContext &walkContext)
{
    // The steps are counted by a dry walk over the same branches, so the percentages end at 100
    // whatever the tree holds.
    state.counting = true;
    state.done = 0.0;
    if (root)
        writeObject(root, walkContext);
    // At least 1, so that a tree without strokes groups does not lead to a division by zero.
    state.total = std::max(1.0, state.done);
    state.done = 0.0;
    state.counting = false;

    vEnvironment *env = vEnvironment::instance();
    QElapsedTimer timer;
    timer.start();
    // No return may come between this and the matching false below, or updates would stay blocked;
    // a failed header therefore runs through to finishRendering() as well.
    emit env->setBlockUpdatesRequest(true);
    ProgressClock::restart();
    env->beginRendering(ExportTitle, false);

    bool result = writeHeader();
    if (result) {
        if (root)
            writeObject(root, walkContext);
        result = writeFooter();
    }

    env->finishRendering(result);
    emit env->setBlockUpdatesRequest(false);
    appendLog(QStringLiteral("elapsed time: %1").arg(timer.elapsed()));
    return result;
}

bool vExportEPS::writeHeader()
{
    QTextStream &out = *state.stream;
    const double x = state.x;
    const double y = state.y;
    const double W = state.W;
    const double H = state.H;
    if (!finiteBox(x, y, W, H))
        return false;
    if (mode == ExportContext::AI) {
        out << "%!PS-Adobe-3.0\n"
            << "%%Creator: Tessarin\n"
            << "%%CreationDate: " << QDateTime::currentDateTime().toString(Qt::TextDate) << " \n"
            << "%%BoundingBox: " << x << ' ' << y << ' ' << (x + W) << ' ' << (y + H) << '\n'
            << "%AI5_ArtSize: " << W << ' ' << H << '\n'
            << "%%PageOrigin:0 0\n"
            << "%%DocumentProcessColors: Cyan Magenta Yellow Black\n"
            << "%%DocumentNeededResources: procset Adobe_packedarray 2.0 0\n"
            << "%%+ procset Adobe_cmykcolor 1.1 0\n"
            << "%%+ procset Adobe_cshow 1.1 0\n"
            << "%%+ procset Adobe_customcolor 1.0 0\n"
            << "%%+ procset Adobe_pattern_AI3 1.0 0\n"
            << "%%+ procset Adobe_Illustrator_AI3 1.0 1\n"
            << "%AI3_ColorUsage: Color\n"
            << "%AI3_DocumentPreview: None\n"
            << "%AI9_Flatten: 1\n"
            << "%AI12_CMSettings: 00.MS\n"
            << "%%EndComments\n"
            << "%%BeginProlog\n"
            << "%%IncludeResource: procset Adobe_packedarray 2.0 0\n"
            << "Adobe_packedarray /initialize get exec\n"
            << "%%EndProlog\n"
            << "%%BeginSetup\n"
            << "%%EndSetup\n";
        return true;
    }
    // For x = 10.4 and W = 100.3 the integer box runs from 10 to 111, the exact one from 10.4 to
    // 110.7.
    if (mode == ExportContext::EPS) {
        // An EPS reader takes the integer box, rounded outwards, and the exact one beside it.
        out << "%!PS-Adobe-3.0 EPSF-3.0\n"
            << "%%BoundingBox: " << std::floor(x) << ' ' << std::floor(y) << ' ' << std::ceil(x + W)
            << ' ' << std::ceil(y + H) << '\n'
            << "%%HiResBoundingBox: " << x << ' ' << y << ' ' << (x + W) << ' ' << (y + H) << '\n';
        return writeResource(PrologResource);
    }
    // Other modes get no header, and writeFooter() likewise adds nothing for them.
    return true;
}

bool vExportEPS::writeFooter()
{
    // The procsets are terminated in the reverse of the order in which writeHeader() lists them.
    if (mode == ExportContext::AI) {
        *state.stream << "%%PageTrailer\n"
                      << "gsave annotatepage grestore showpage\n"
                      << "%%Trailer\n"
                      << "Adobe_Illustrator_AI3 /terminate get exec\n"
                      << "Adobe_pattern_AI3 /terminate get exec\n"
                      << "Adobe_customcolor /terminate get exec\n"
                      << "Adobe_cshow /terminate get exec\n"
                      << "Adobe_cmykcolor /terminate get exec\n"
                      << "Adobe_packedarray /terminate get exec\n"
                      << "%%EOF\n";
        return true;
    }
    if (mode == ExportContext::EPS)
        return writeResource(TrailerResource);
    return true;
}

bool vExportEPS::writeResource(const QString &path)
{
    // The prolog lives in a static library: its resources register on first need.
    static std::once_flag once;
    // call_once keeps the registration single even when exports start on several threads.
    std::call_once(once, [] { Q_INIT_RESOURCE(files); });
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *state.stream << QString::fromLatin1(file.readAll());
    return true;
}

void vExportEPS::openLayer()
{
    // Silent in the counting walk, which must leave the stream untouched. Each call needs a
    // closeLayer() after it.
    if (mode == ExportContext::AI && !state.counting)
        *state.stream << "%AI5_BeginLayer\n1 1 1 1 0 0 1 1 255 79 79 0 50 Lb\n";
}

void vExportEPS::closeLayer()
{
    if (mode == ExportContext::AI && !state.counting)
        *state.stream << "%AI5_EndLayer--\n";
}

// False means that the worker session was cancelled, and it stops the walk through
// writeChildren(). A null or hidden node is skipped with its whole sub-tree and returns true.
bool vExportEPS::writeObject(const vxGraphics &node, ExportContext &walkContext)
{
    if (!node || (!includeHidden && !GraphicsBaseData::isVisibleInTree(node)))
        return true;
    if (workerSession) {
        if (workerSession->cancelled())
            return false;
    } else if (!state.counting) {
        // Events run in the writing walk only, so the tree can change after its steps were
        // counted.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    // The first matching test decides: a node whose class id also has the group bit is still
    // written as a strokes group or a section.
    if (isFamily(node, ClassIds::StrokesGroupFamily)) {
        openLayer();
        writeStrokesGroup(node, walkContext);
        closeLayer();
        return true;
    }
    if (isFamily(node, ClassIds::SectionFamily)) {
        // The level is set on a copy, so siblings of this section keep the caller's level.
        ExportContext copy = walkContext;
        if (!LrSectionData::fusionOfTemplates(node)) {
            // A negative level means that no single level is chosen, and a strokes group then
            // counts all its children as steps.
            copy.level = -1;
            return writeChildren(node, copy);
        }
        // Already inside a fusing section's level loop: keep that level. A second loop here would
        // write this section's strokes again on each outer pass.
        if (walkContext.level >= 0)
            return writeChildren(node, copy);
        // A fusing section writes level by level: template 0 of every group, then template 1...
        const int levels = MaxLevelsCounter::count(*node);
        // Two groups A and B with three templates each come out as A0 B0 A1 B1 A2 B2, which makes
        // six steps of one each.
        for (int g = 0; g < levels; ++g) {
            copy.level = g;
            if (!writeChildren(node, copy))
                return false;
        }
        return true;
    }
    if (isGroup(node)) {
        // Plain groups add no steps, so the counting walk has nothing to do here.
        if (state.counting)
            return true;
        ExportContext copy = walkContext;
        // The painter places a child through its own transform, then through its group's.
        const QTransform groupToPage =
            node.as<GraphicsBaseData>()->transform() * walkContext.transform;
        openLayer();
        for (const vxGraphics &child : epsChildrenOf(node)) {
            auto *base = child.as<GraphicsBaseData>();
            // The left factor applies first: with a child shifted by 5 in a group scaled by 2, x =
            // 1 becomes 6, then 12, before the page transform.
            copy.transform = base->transform() * groupToPage;
            base->writeEps(*state.stream, copy);
        }
        closeLayer();
    }
    return true;
}

bool vExportEPS::writeChildren(const vxGraphics &group, ExportContext &walkContext)
{
    for (const vxGraphics &child : epsChildrenOf(group)) {
        if (!writeObject(child, walkContext))
            return false;
    }
    return true;
}

void vExportEPS::writeStrokesGroup(const vxGraphics &group, ExportContext &walkContext)
{
    auto *base = group.as<GraphicsBaseData>();
    // Added in both walks, before the counting return, so that done ends at total. With a level
    // chosen, each visit is one step.
    state.done += walkContext.level < 0 ? base->childCount() : 1;
    if (state.counting)
        return;
    // Capped because events may have changed the tree since the count. 3 steps of 8 show as 37,
    // the fraction being cut off.
    const int percent = int(std::min(100.0, state.done / state.total * 100.0));
    vEnvironment::instance()->reportProgress(ExportTitle, percent);
    base->writeEps(*state.stream, walkContext);
}
