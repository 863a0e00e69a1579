#pragma once

#include "../strokes/DrawingFixtures.h"
#include "tests/support/InkCompare.h"

#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/ExportContext.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

// Meshes, documents and Ghostscript runs for the tests of the mesh's PostScript and painter
// output.
namespace MeshOutput {

using namespace DrawingFixtures;

// Stands in for the canvas with an installed document and its model.
class DocumentCanvas : public vCanvasLink
{
public:
    vxGraphics document() const override { return doc; }
    vxGraphics model() const override { return DocumentData::model(doc); }
    vxGraphics firstSelected() const override { return vxGraphics(); }
    bool hasSingleSelection() override { return false; }
    vxGraphics doc;
};

// A document of the given page installed on a stand-in canvas for the life of the object: the
// mesh output samples at that document's resolution.
struct InstalledDocument
{
    InstalledDocument(const QSizeF &sizeMm, double dpi)
    {
        canvas.doc = DocumentData::create(sizeMm, dpi);
        vEnvironment::instance()->setGLWidget(nullptr, &canvas);
    }
    ~InstalledDocument()
    {
        vEnvironment::instance()->setGLWidget(nullptr, nullptr);
        canvas.doc->dispose();
    }
    DocumentCanvas canvas;
};

// A mesh that takes itself apart when the test ends.
struct Mesh
{
    // A mesh over a grey picture: a mesh without one samples the empty placeholder, which
    // makes every template one of constant width.
    explicit Mesh(const QRectF &rect = QRectF(0, 0, 100, 100)) : handle(FreeMeshData::create(rect))
    {
        QImage grey(8, 8, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        m().setSourcePicture(PictData::create(grey, 0.1, 0.1));
    }
    ~Mesh() { handle->dispose(); }
    FreeMeshData &m() { return *FreeMeshData::fromHandle(handle); }
    vxGraphics add(const vxGraphics &templ)
    {
        m().appendChild(templ);
        return templ;
    }
    vxGraphics handle;
};

// A stroke wholly visible, with a width function of constant full width (none when 0).
inline vxGraphics visibleStroke(const QVector<QPointF> &points, bool closed, double width)
{
    const vxGraphics s = stroke(points, closed, width);
    const int segments = closed ? points.size() : points.size() - 1;
    CurveData::setIntervalSet(s, 6, makeInterval(0, segments));
    return s;
}

// What the output must not change of a template's strokes: their nodes, colours, width, interval
// sets and width functions.
inline QString strokesState(const vxGraphics &templ)
{
    QString out;
    QTextStream text(&out);
    const auto *t = templ.as<GraphicsGroupData>();
    for (int i = 0; i < t->childCount(); ++i) {
        const CurveData *c = t->childAt(i).as<CurveData>();
        text << c->closed << c->segmentCount << ' ' << c->pen.rgba() << ' ' << c->brush.rgba()
             << ' ' << c->lineWidth << ' ' << c->intervalSets.size() << '|';
        for (const CurveNode &n : c->nodes)
            text << n.x << ',' << n.y << ',' << n.state << ' ';
        if (const CurveData *w = c->widthFunction().as<CurveData>()) {
            text << '|';
            for (const CurveNode &n : w->nodes)
                text << n.x << ',' << n.y << ' ';
        }
        text << '\n';
    }
    text.flush();
    return out;
}

inline QString writeMesh(const vxGraphics &mesh, ExportContext &context)
{
    QString text;
    QTextStream stream(&text);
    FreeMeshData::fromHandle(mesh)->writeEps(stream, context);
    stream.flush();
    return text;
}

inline ExportContext epsContext(int mode, int format = ExportContext::EPS)
{
    ExportContext context(format, false, 300, QRectF(0, 0, 200, 200));
    context.scale = 300.0 / 72.0;
    context.export_strokes_mode = mode;
    return context;
}

// The operators our strokes use, standing in for the export's prolog: fill and stroke colours
// kept apart as Illustrator's K and k do.
inline QString testProlog(double pageWidth, double pageHeight)
{
    return QStringLiteral("%!PS\n<< /PageSize [%1 %2] >> setpagedevice\n"
                          // Pixels whose centre the path covers, as QPainter fills without
                          // antialiasing, in place of Ghostscript's any part of the pixel.
                          "/.setfilladjust2 where { pop 0 0 .setfilladjust2 } if\n"
                          "/fc [0 0 0 1] def /sc [0 0 0 1] def\n"
                          "/k { 4 array astore /fc exch def } bind def\n"
                          "/K { 4 array astore /sc exch def } bind def\n"
                          "/j { setlinejoin } bind def /J { setlinecap } bind def\n"
                          "/w { setlinewidth } bind def /d { setdash } bind def\n"
                          "/m { moveto } bind def /L { lineto } bind def /C { curveto } bind def\n"
                          "/f { closepath fc aload pop setcmykcolor fill } bind def\n"
                          "/s { closepath sc aload pop setcmykcolor stroke } bind def\n"
                          "/S { sc aload pop setcmykcolor stroke } bind def\n"
                          "/*u { } def /*U { } def\n")
        .arg(pageWidth)
        .arg(pageHeight);
}

// Ghostscript's picture of the page at `dpi`, a null image when it is not installed (the reason
// in `error`).
inline QImage ghostscript(const QString &body, double pageWidth, double pageHeight, int dpi,
                          const QString &folder, QString &error)
{
    const QString gs = QStandardPaths::findExecutable("gs");
    if (gs.isEmpty()) {
        error = "Ghostscript is not installed";
        return QImage();
    }
    const QString psFile = folder + "/page.ps";
    const QString pngFile = folder + "/page.png";
    {
        QFile file(psFile);
        if (!file.open(QIODevice::WriteOnly)) {
            error = "cannot write " + psFile;
            return QImage();
        }
        QTextStream out(&file);
        out << testProlog(pageWidth, pageHeight) << body << "showpage\n";
    }
    QProcess process;
    process.start(gs, {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray",
                       "-dGraphicsAlphaBits=1", QString("-r%1").arg(dpi), "-sOutputFile=" + pngFile,
                       psFile});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        error = "gs failed: " + QString::fromLocal8Bit(process.readAllStandardError());
        return QImage();
    }
    return QImage(pngFile);
}

inline double intersectionOverUnion(const QVector<bool> &a, const QVector<bool> &b)
{
    int both = 0;
    int either = 0;
    for (int i = 0; i < a.size() && i < b.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either == 0 ? 0.0 : double(both) / either;
}

} // namespace MeshOutput
