/*
 * Turns SVG bytes into a flat list of cubic Bézier shapes, with colours and stroke settings,
 * measured in pixels at 96 per inch. A streaming pass first enforces the limits, copies the XML
 * without unwanted elements and notes the root's size; Qt's renderer then loads only that copy.
 * The renderer paints onto a device whose engine stores each drawing call as a shape instead of
 * producing pixels. The text check and the sanitizing entry points stop after the first pass,
 * while parsing needs both in that order. Failures come back as a return value with a reason text,
 * not as exceptions.
 */
#include "project/SvgAdapter.h"

#include <QFile>
#include <QHash>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace SvgAdapter {

namespace {

// What the root element says about the drawing's size and its user coordinates.
struct RootFrame
{
    double width = 0.0;  // px at 96 per inch; 0 when absent or relative
    double height = 0.0;
    QRectF viewBox;      // invalid when absent
    QString aspect;      // preserveAspectRatio as written
};

// Elements the import has no use for and the parser must not act on: text is painted as glyph
// outlines, pictures and foreign content may name other files.
bool isDropped(const QStringRef &name)
{
    return name == QLatin1String("text") || name == QLatin1String("image") ||
           name == QLatin1String("foreignObject") || name == QLatin1String("script");
}

// Gives 0 for whatever cannot serve as a size: text that does not match, a unit missing from the
// chain below ("%" and "em" leave the scale at 0), a negative number or an overflow. "210mm" gives
// 210 * 96 / 25.4, about 793.7. Callers read 0 as "not stated" and fall back to the viewBox.
double lengthInPixels(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*([a-zA-Z%]*)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return 0.0;
    const double value = match.captured(1).toDouble();
    const QString unit = match.captured(2).toLower();
    double scale = 0.0;
    if (unit.isEmpty() || unit == QLatin1String("px"))
        scale = 1.0;
    else if (unit == QLatin1String("pt"))
        scale = 96.0 / 72.0;
    else if (unit == QLatin1String("pc"))
        scale = 16.0;
    else if (unit == QLatin1String("mm"))
        scale = 96.0 / 25.4;
    else if (unit == QLatin1String("cm"))
        scale = 96.0 / 2.54;
    else if (unit == QLatin1String("in"))
        scale = 96.0;
    const double pixels = value * scale;
    return std::isfinite(pixels) && pixels > 0.0 ? pixels : 0.0;
}

// Takes exactly four finite numbers parted by spaces or commas, so "0,0 200 100" is accepted.
// Everything else gives an invalid rectangle, which callers treat the same as an absent viewBox.
QRectF parseViewBox(const QString &text)
{
    const QStringList parts =
        text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return QRectF();
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).toDouble(&ok);
        if (!ok || !std::isfinite(v[i]))
            return QRectF();
    }
    // targetRect divides by this width and height, so a zero must not get through.
    if (v[2] <= 0.0 || v[3] <= 0.0)
        return QRectF();
    return QRectF(v[0], v[1], v[2], v[3]);
}

// The elements as the parser will expand them: a "use" stands for a copy of what it names, so a
// small file of uses of uses can stand for billions of elements. The count is taken over the
// tree with every use replaced by its target, and saturates past the cap.
class UseExpansion
{
public:
    // Elements are numbered from 0 in the order of the calls, and the number indexes all three
    // lists. The parent must have been added before its children; -1 marks a root.
    void add(int parent, const QString &id, const QString &href)
    {
        const int index = parents.size();
        parents.append(parent);
        children.append(QVector<int>());
        targets.append(href);
        if (parent >= 0)
            children[parent].append(index);
        // With a duplicate id the first element keeps it, and later ones cannot be reached by a
        // use.
        if (!id.isEmpty() && !ids.contains(id))
            ids.insert(id, index);
    }

    // False when uses refer to one another in a loop.
    bool expandedCount(qint64 cap, qint64 &count) const
    {
        // A node's size is 1 plus the sizes of its children and of its use target. A group of two
        // paths has size 3, a use of it 4, and a root holding both 1 + 3 + 4 = 8.
        const int n = parents.size();
        // A size of -1 means not yet known. The state is 0 for untouched, 1 for on the stack and 2
        // for finished.
        QVector<qint64> size(n, -1);
        QVector<char> state(n, 0);
        count = 0;
        for (int root = 0; root < n; ++root) {
            if (parents[root] >= 0 || size[root] >= 0)
                continue;
            // Depth-first without recursion: a chain of uses may be as long as the file.
            QVector<QPair<int, int>> stack{{root, 0}};
            while (!stack.isEmpty()) {
                // Each stack entry holds a node and the number of its parts already handed out. A
                // visit takes one part, children first and the use target last; when a pushed part
                // is finished, the node comes back to the top and goes on with the next one.
                const int node = stack.last().first;
                const int step = stack.last().second++;
                if (step == 0) {
                    if (state[node] == 1)
                        return false;
                    state[node] = 1;
                }
                const QVector<int> &kids = children[node];
                const int target = targetOf(node);
                const int parts = kids.size() + (target >= 0 ? 1 : 0);
                if (step < parts) {
                    const int next = step < kids.size() ? kids[step] : target;
                    // A part still on the stack leads back to itself, for example a use inside the
                    // group it names. Its size could never be settled.
                    if (state[next] == 1)
                        return false;
                    // A finished part keeps its size and is not walked again, so the work grows
                    // with the elements in the file and not with the number they expand to.
                    if (size[next] < 0)
                        stack.append({next, 0});
                    continue;
                }
                // By now every part has its size. Clamping after each addition keeps both operands
                // at cap + 1 or less, so the sum cannot overflow: with a cap of 10, parts of 8 and
                // 7 go 1, 9, then 16 cut to 11, which still reads as "too many".
                qint64 total = 1;
                for (int kid : kids)
                    total = std::min(cap + 1, total + size[kid]);
                if (target >= 0)
                    total = std::min(cap + 1, total + size[target]);
                size[node] = total;
                state[node] = 2;
                stack.removeLast();
            }
            count = std::min(cap + 1, count + size[root]);
        }
        return true;
    }

private:
    // Only "#id" references within the file resolve; other references and unknown ids give -1, and
    // the use then counts as a plain element. The lookup happens after all elements are added, so
    // a use may name an element that comes later.
    int targetOf(int node) const
    {
        const QString &href = targets[node];
        if (!href.startsWith(QLatin1Char('#')))
            return -1;
        return ids.value(href.mid(1), -1);
    }

    QVector<int> parents;
    QVector<QVector<int>> children;
    QVector<QString> targets;
    QHash<QString, int> ids;
};

// A namespace name as it can stand in an attribute value: Qt's writer does not escape
// namespace declarations, and files in the wild declare names such as "&ns_ai;".
QString writableNamespace(const QStringRef &uri)
{
    const QString text = uri.toString();
    for (const QChar c : text) {
        // One such character gets the whole name percent-encoded: "&ns_ai;" becomes "%26ns_ai%3B".
        // Declarations, elements and attributes all go through this function, so a changed name
        // still matches wherever it is used.
        if (c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
            c == QLatin1Char('"') || c == QLatin1Char('\''))
            return QString::fromLatin1(QUrl::toPercentEncoding(text));
    }
    return text;
}

void writeStartElement(QXmlStreamWriter &writer, const QXmlStreamReader &reader)
{
    // The declarations go first because the writer attaches them to the next start element.
    // Written later, they would come too late for the element's own prefix, and the writer would
    // make one up.
    for (const QXmlStreamNamespaceDeclaration &d : reader.namespaceDeclarations()) {
        if (d.prefix().isEmpty())
            writer.writeDefaultNamespace(writableNamespace(d.namespaceUri()));
        else
            writer.writeNamespace(writableNamespace(d.namespaceUri()), d.prefix().toString());
    }
    writer.writeStartElement(writableNamespace(reader.namespaceUri()), reader.name().toString());
    for (const QXmlStreamAttribute &a : reader.attributes()) {
        if (a.namespaceUri().isEmpty())
            writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        else
            writer.writeAttribute(writableNamespace(a.namespaceUri()), a.name().toString(),
                                  a.value().toString());
    }
}

// One streaming pass: the caps, then the text rewritten without the dropped elements and any
// document type declaration.
bool rewrite(const QByteArray &bytes, QByteArray &out, RootFrame *frame, QString &reason)
{
    // On a refusal `out` may already hold part of the text, so callers must not use it unless the
    // result is true.
    if (bytes.size() > maxBytes) {
        reason = QStringLiteral("the file is larger than 64 MiB");
        return false;
    }
    // These two bytes open a gzip stream, the form of compressed SVG files.
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0x1f && uchar(bytes[1]) == 0x8b) {
        reason = QStringLiteral("compressed SVG is not read");
        return false;
    }
    QXmlStreamReader reader(bytes);
    QXmlStreamWriter writer(&out);
    int depth = 0;
    int elements = 0;
    // Depth of the outermost dropped element, or -1 outside of one. With a "text" at depth 3 and a
    // "tspan" at 4 it stays 3, and nothing is copied until the element at depth 3 ends.
    int droppedAt = -1;
    bool rootSeen = false;
    UseExpansion expansion;
    // Numbers of the copied elements still open; the last is the parent of the next one.
    // `recorded` repeats the numbering inside UseExpansion, so it must advance exactly once per
    // call of add.
    QVector<int> open;
    int recorded = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Declarations are refused here, before the body that could use them is read. A
            // document type without entities passes, but is not copied.
            if (!reader.entityDeclarations().isEmpty() ||
                reader.text().contains(QLatin1String("<!ENTITY"))) {
                reason = QStringLiteral("the file declares entities");
                return false;
            }
            break;
        case QXmlStreamReader::EntityReference:
            reason = QStringLiteral("the file refers to entities");
            return false;
        // Nothing is written for these, so the copy has no XML declaration. An invalid token ends
        // the loop, and the error is reported after it.
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            break;
        case QXmlStreamReader::StartElement:
            // Both limits count dropped elements too, and exactly the maximum is still allowed.
            if (++depth > maxDepth) {
                reason = QStringLiteral("the elements nest deeper than %1").arg(maxDepth);
                return false;
            }
            if (++elements > maxElements) {
                reason = QStringLiteral("the file has more than %1 elements").arg(maxElements);
                return false;
            }
            // Only the outermost element sets the frame; the size and viewBox of a nested "svg" do
            // not count here.
            if (!rootSeen) {
                rootSeen = true;
                const QXmlStreamAttributes attributes = reader.attributes();
                if (frame) {
                    frame->width = lengthInPixels(attributes.value(QLatin1String("width")).toString());
                    frame->height =
                        lengthInPixels(attributes.value(QLatin1String("height")).toString());
                    frame->viewBox =
                        parseViewBox(attributes.value(QLatin1String("viewBox")).toString());
                    frame->aspect =
                        attributes.value(QLatin1String("preserveAspectRatio")).toString().trimmed();
                }
            }
            // Set before the element is recorded or written, so that its own start tag is left out
            // as well. Elements nested in a dropped one leave the mark alone.
            if (droppedAt < 0 && isDropped(reader.name()))
                droppedAt = depth;
            if (droppedAt < 0) {
                const QXmlStreamAttributes attributes = reader.attributes();
                QString href;
                if (reader.name() == QLatin1String("use")) {
                    for (const QXmlStreamAttribute &a : attributes) {
                        // Compares the local name, so "href" and "xlink:href" both count; if both
                        // are present, the later one is taken.
                        if (a.name() == QLatin1String("href"))
                            href = a.value().toString().trimmed();
                    }
                }
                expansion.add(open.isEmpty() ? -1 : open.last(),
                              attributes.value(QLatin1String("id")).toString(), href);
                open.append(recorded++);
            }
            if (droppedAt < 0)
                writeStartElement(writer, reader);
            break;
        case QXmlStreamReader::EndElement:
            // The end tag is handled before the mark is cleared below. The other way round, the
            // end tag of a dropped element would be written without its start, and `open` would
            // lose an entry that belongs to its parent.
            if (droppedAt < 0) {
                writer.writeCurrentToken(reader);
                open.removeLast();
            }
            if (depth == droppedAt)
                droppedAt = -1;
            --depth;
            break;
        default:
            if (droppedAt < 0)
                writer.writeCurrentToken(reader);
            break;
        }
    }
    if (reader.hasError()) {
        reason = QStringLiteral("the file is not well-formed XML (%1)").arg(reader.errorString());
        return false;
    }
    if (!rootSeen) {
        reason = QStringLiteral("the file has no elements");
        return false;
    }
    // Has to wait for the end of the file, since a use may name an element further down. The limit
    // on written elements applies again to the expanded count.
    qint64 expanded = 0;
    if (!expansion.expandedCount(maxElements, expanded)) {
        reason = QStringLiteral("the file's uses refer to one another in a loop");
        return false;
    }
    if (expanded > maxElements) {
        reason = QStringLiteral("the file has more than %1 elements with its uses expanded")
                     .arg(maxElements);
        return false;
    }
    return true;
}

// Folds the painter's opacity into the colour's alpha: alpha 128 at opacity 0.5 gives 64.
quint32 packed(const QColor &color, double opacity)
{
    const int alpha = qBound(0, int(std::lround(color.alpha() * opacity)), 255);
    return packColor(color.red(), color.green(), color.blue(), alpha);
}

QColor brushColor(const QBrush &brush)
{
    // A shape holds a single colour per fill or stroke, so a gradient is reduced to its first
    // stop.
    const QGradient *gradient = brush.gradient();
    if (gradient && !gradient->stops().isEmpty())
        return gradient->stops().first().second;
    return brush.color();
}

// The end point is taken by value: closing a path passes its own first point, which the appends
// below would move when the list grows.
void appendLine(Path &path, const QPointF to)
{
    // A straight line is stored as a cubic with its control points at the thirds: from (0,0) to
    // (9,0) it adds (3,0), (6,0) and (9,0). The path must already have a point. Lists built this
    // way hold 1 + 3n points for n segments.
    const QPointF from = path.points.last();
    path.points << from + (to - from) / 3.0 << from + (to - from) * 2.0 / 3.0 << to;
}

void closePath(Path &path)
{
    // A closed path ends on a repeat of its first point: four corners make four segments and 13
    // points. A lone point stays open.
    if (path.points.size() < 2)
        return;
    if (path.points.last() != path.points.first())
        appendLine(path, path.points.first());
    path.closed = true;
}

bool samePoint(const QPointF &a, const QPointF &b)
{
    // An absolute tolerance, meant for rounding in mapped coordinates and not for joining points
    // that are merely near.
    return std::abs(a.x() - b.x()) <= 1e-9 && std::abs(a.y() - b.y()) <= 1e-9;
}

// Records what Qt SVG paints as shapes in device coordinates.
class RecordingEngine : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating any, so geometry arrives untransformed.
    // That is why each draw method maps its points through the world transform itself.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // Nothing is cached here: pen, brush, opacity and transform are read from the painter when a
    // shape is recorded.
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    void drawPoints(const QPointF *, int) override {}

    // Each subpath becomes one Path, all in the same shape so that the fill rule can cut holes. A
    // move, a line and a curve give 1 + 3 + 3 = 7 points.
    void drawPath(const QPainterPath &path) override
    {
        QVector<Path> paths;
        const QTransform map = painter()->worldTransform();
        Path current;
        const int count = path.elementCount();
        for (int i = 0; i < count; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            const QPointF p = map.map(QPointF(e.x, e.y));
            if (e.type == QPainterPath::MoveToElement) {
                finish(paths, current);
                current.points.append(p);
            } else if (e.type == QPainterPath::LineToElement) {
                if (current.points.isEmpty())
                    current.points.append(p);
                else
                    appendLine(current, p);
            } else if (e.type == QPainterPath::CurveToElement && i + 2 < count) {
                if (current.points.isEmpty())
                    current.points.append(p);
                // A curve takes three path elements: the current one is the first control point,
                // the next two are the second control point and the end. The index skips those
                // two.
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                current.points << p << map.map(QPointF(c2.x, c2.y))
                               << map.map(QPointF(end.x, end.y));
                i += 2;
            }
        }
        finish(paths, current);
        record(paths, path.fillRule() == Qt::OddEvenFill ? EvenOdd : NonZero);
    }

    void drawRects(const QRectF *rects, int count) override
    {
        const QTransform map = painter()->worldTransform();
        QVector<Path> paths;
        for (int i = 0; i < count; ++i) {
            const QRectF &r = rects[i];
            Path path;
            path.points.append(map.map(r.topLeft()));
            appendLine(path, map.map(r.topRight()));
            appendLine(path, map.map(r.bottomRight()));
            appendLine(path, map.map(r.bottomLeft()));
            closePath(path);
            paths.append(path);
        }
        record(paths, NonZero);
    }

    // As the SVG importer's own ellipses: from (cx + rx, cy) towards +y, four quarter arcs.
    void drawEllipse(const QRectF &rect) override
    {
        const QTransform map = painter()->worldTransform();
        // Length of a control handle as a fraction of the radius: with a radius of 10 the handles
        // reach about 5.52 from the axis. The twelve points after the first make four cubics, and
        // the last one lands on the start, so the path is marked closed directly.
        const double k = 0.5522847493;
        const double cx = rect.center().x(), cy = rect.center().y();
        const double rx = rect.width() / 2.0, ry = rect.height() / 2.0;
        Path path;
        auto add = [&](double x, double y) { path.points.append(map.map(QPointF(x, y))); };
        add(cx + rx, cy);
        add(cx + rx, cy + ry * k), add(cx + rx * k, cy + ry), add(cx, cy + ry);
        add(cx - rx * k, cy + ry), add(cx - rx, cy + ry * k), add(cx - rx, cy);
        add(cx - rx, cy - ry * k), add(cx - rx * k, cy - ry), add(cx, cy - ry);
        add(cx + rx * k, cy - ry), add(cx + rx, cy - ry * k), add(cx + rx, cy);
        path.closed = true;
        record({path}, NonZero);
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (count < 1)
            return;
        const QTransform map = painter()->worldTransform();
        Path path;
        path.points.append(map.map(points[0]));
        for (int i = 1; i < count; ++i)
            appendLine(path, map.map(points[i]));
        // A polyline stays open; the other modes are closed. Only the odd-even mode changes the
        // fill rule, and the rest fill as non-zero.
        if (mode != PolylineMode)
            closePath(path);
        record({path}, mode == OddEvenMode ? EvenOdd : NonZero);
    }

    void drawLines(const QLineF *lines, int count) override
    {
        const QTransform map = painter()->worldTransform();
        QVector<Path> paths;
        // Every segment is an open path of its own with four points, but one call makes one shape
        // with a common stroke.
        for (int i = 0; i < count; ++i) {
            Path path;
            path.points.append(map.map(lines[i].p1()));
            appendLine(path, map.map(lines[i].p2()));
            paths.append(path);
        }
        record(paths, NonZero);
    }

    QVector<Shape> shapes;

private:
    static void finish(QVector<Path> &paths, Path &current)
    {
        if (current.points.isEmpty())
            return;
        // QPainterPath has no element for closing; a closed subpath just returns to its start, so
        // matching ends are what marks it.
        if (current.points.size() > 1 && samePoint(current.points.first(), current.points.last()))
            current.closed = true;
        paths.append(current);
        current = Path();
    }

    static bool sameGeometry(const QVector<Path> &a, const QVector<Path> &b)
    {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i) {
            if (a[i].points.size() != b[i].points.size())
                return false;
            for (int j = 0; j < a[i].points.size(); ++j) {
                if (!samePoint(a[i].points[j], b[i].points[j]))
                    return false;
            }
        }
        return true;
    }

    // Qt SVG paints a shape's fill with no pen and then its stroke with no brush (the first call
    // comes even when there is no fill): the two calls on one geometry are one shape.
    void record(const QVector<Path> &paths, FillRule rule)
    {
        if (paths.isEmpty())
            return;
        // A red rectangle with a black outline arrives as two calls. The first has a brush and no
        // pen and adds a shape; the second has a pen and no brush on the same points, and only
        // adds the stroke to that shape. Other geometry, or a call that fills as well, starts a
        // new shape.
        const QPainter *p = painter();
        const double opacity = p->opacity();
        const QPen pen = p->pen();
        const QBrush brush = p->brush();
        const bool stroked = pen.style() != Qt::NoPen && pen.brush().style() != Qt::NoBrush;
        const bool filled = brush.style() != Qt::NoBrush;
        // Only the last shape is a candidate, which keeps the painting order intact.
        if (stroked && !filled && pendingFill && !shapes.isEmpty() &&
            !shapes.last().hasStroke && sameGeometry(shapes.last().paths, paths)) {
            Shape &shape = shapes.last();
            setStroke(shape, pen, opacity);
            pendingFill = false;
            return;
        }
        Shape shape;
        shape.paths = paths;
        shape.fillRule = rule;
        if (filled) {
            shape.hasFill = true;
            shape.fillColor = packed(brushColor(brush), opacity);
        }
        if (stroked)
            setStroke(shape, pen, opacity);
        // A shape without a stroke may still get one from the next call, even when it has no fill
        // either. One that is stroked already waits for nothing.
        pendingFill = !stroked;
        shapes.append(shape);
    }

    void setStroke(Shape &shape, const QPen &pen, double opacity)
    {
        const QTransform map = painter()->worldTransform();
        shape.hasStroke = true;
        shape.strokeColor = packed(brushColor(pen.brush()), opacity);
        // The points are already in device coordinates, so the width has to follow. The root of
        // the determinant is the geometric mean of the two scales: scales of 2 and 8 give 4, and a
        // pen of 1.5 becomes 6.
        shape.strokeWidth = pen.widthF() * std::sqrt(std::abs(map.determinant()));
        shape.lineCap = pen.capStyle();
        // Qt's default join is its own "svg miter"; SVG knows three.
        shape.lineJoin = pen.joinStyle() == Qt::SvgMiterJoin ? Qt::MiterJoin : pen.joinStyle();
        shape.miterLimit = pen.miterLimit();
    }

    bool pendingFill = false;
};

class RecordingDevice : public QPaintDevice
{
public:
    // The engine belongs to the device, so the shapes outlive the painter. It is mutable because
    // Qt declares this method const yet wants a pointer it can change.
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // The figures agree with one another: 96 dots per inch and a pixel ratio of 1, so
        // coordinates are recorded unscaled, and 100000 pixels come to 26458 mm.
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 100000;
        case PdmWidthMM:
        case PdmHeightMM:
            return int(100000 * 25.4 / 96.0);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
};

// Where the viewBox lands: the root's width and height at 96 per inch, the viewBox fitted by
// preserveAspectRatio (Qt maps it per axis and reads millimetres at 90 per inch).
QRectF targetRect(const RootFrame &frame, const QRectF &viewBox, double &width, double &height)
{
    width = frame.width > 0.0 ? frame.width : viewBox.width();
    height = frame.height > 0.0 ? frame.height : viewBox.height();
    // Here the caller has built the viewBox from the same size, so the drawing lands at the origin
    // at scale 1.
    if (!frame.viewBox.isValid())
        return QRectF(0, 0, width, height);
    double sx = width / viewBox.width();
    double sy = height / viewBox.height();
    const QStringList words =
        frame.aspect.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // The alignment is the first word, or the second after "defer"; a missing one means centred on
    // both axes.
    QString align = words.value(0, QStringLiteral("xMidYMid"));
    if (align == QLatin1String("defer"))
        align = words.value(1, QStringLiteral("xMidYMid"));
    const bool slice = words.contains(QStringLiteral("slice"));
    double tx = 0.0, ty = 0.0;
    if (align != QLatin1String("none")) {
        // A root of 200 x 100 with a viewBox of 50 x 50 has scales 4 and 2. Fitting takes 2,
        // leaves 100 free across and, centred, gives (50, 0, 100, 100). With "slice" it takes 4,
        // the free height is -100, and the result (0, -50, 200, 200) overhangs the root. "none"
        // skips this and keeps a scale per axis.
        const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
        sx = sy = s;
        const double freeX = width - viewBox.width() * s;
        const double freeY = height - viewBox.height() * s;
        if (align.contains(QLatin1String("xMid")))
            tx = freeX / 2.0;
        else if (align.contains(QLatin1String("xMax")))
            tx = freeX;
        if (align.contains(QLatin1String("YMid")))
            ty = freeY / 2.0;
        else if (align.contains(QLatin1String("YMax")))
            ty = freeY;
    }
    return QRectF(tx, ty, viewBox.width() * sx, viewBox.height() * sy);
}

} // namespace

QString refusal(const QByteArray &bytes)
{
    QByteArray out;
    QString reason;
    // Runs the whole first pass and throws the copy away; a null text means that the pass accepted
    // the bytes. Whether Qt can render them is found out only by parse.
    return rewrite(bytes, out, nullptr, reason) ? QString() : reason;
}

QByteArray sanitized(const QByteArray &bytes, QString *reason)
{
    QByteArray out;
    QString why;
    // `reason` is written only on a refusal, so it keeps its old value on success.
    if (!rewrite(bytes, out, nullptr, why)) {
        if (reason)
            *reason = why;
        return QByteArray();
    }
    return out;
}

bool parse(const QByteArray &bytes, Image &out, QString *reason)
{
    // Reset first, so that a failure leaves an empty image and not the previous drawing.
    out = Image();
    QByteArray clean;
    RootFrame frame;
    QString why;
    if (!rewrite(bytes, clean, &frame, why)) {
        if (reason)
            *reason = why;
        return false;
    }
    QSvgRenderer renderer;
    if (!renderer.load(clean) || !renderer.isValid()) {
        if (reason)
            *reason = QStringLiteral("the file is not SVG that can be read");
        return false;
    }
    QRectF viewBox = frame.viewBox;
    if (!viewBox.isValid()) {
        // Without a viewBox the user units are pixels over the root's size.
        const double w = frame.width > 0.0 ? frame.width : renderer.viewBoxF().width();
        const double h = frame.height > 0.0 ? frame.height : renderer.viewBoxF().height();
        viewBox = QRectF(0, 0, w, h);
    }
    double width = 0.0, height = 0.0;
    const QRectF target = targetRect(frame, viewBox, width, height);
    // The size is stored before the check below: a drawing without a usable area still succeeds,
    // with its size but no shapes.
    out.width = width;
    out.height = height;
    if (!viewBox.isValid() || !target.isValid())
        return true;
    // Must come before rendering: it replaces the renderer's own viewBox, so that render maps
    // exactly this rectangle onto the target.
    renderer.setViewBox(viewBox);
    RecordingDevice device;
    {
        // The block ends the painter before the shapes are moved out of the engine it paints with.
        QPainter painter(&device);
        renderer.render(&painter, target);
    }
    out.shapes = std::move(device.engine.shapes);
    return true;
}

bool parseFile(const QString &fileName, Image &out, QString *reason)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    // Refuses by size before anything is read into memory.
    if (file.size() > maxBytes) {
        if (reason)
            *reason = QStringLiteral("the file is larger than 64 MiB");
        return false;
    }
    // Reading one byte past the limit lets parse notice a file that holds more than its size said,
    // instead of taking a cut-off text for the whole.
    return parse(file.read(maxBytes + 1), out, reason);
}

} // namespace SvgAdapter
