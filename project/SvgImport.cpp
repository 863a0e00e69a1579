/*
 * Turns the shapes read by SvgAdapter into curve objects and hands them to the project, either as
 * a form in the canvas's target group or as cell shapes of a halftone template. Both routes start
 * with parseSvgFile, which fills an SvgImportData. The first then maps the curves from SVG pixels
 * to the target's coordinates before adding them; the second pushes them as one undoable command.
 * Dialogs come in through callbacks that are tested before use, so an import by file name also
 * works with none installed.
 */
#include "project/SvgImport.h"

#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "model/AppLog.h"
#include "model/ClassIds.h"
#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "project/SvgAdapter.h"
#include "project/UndoCommands.h"
#include "project/vProjectHandler.h"
#include "templates/HalftoneStrokesTemplateData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Unpacks the word that SvgAdapter::packColor builds and drops its top byte, the alpha:
// 0x800000ff, a half-transparent red, becomes QColor(255, 0, 0).
QColor opaque(quint32 color)
{
    return QColor(int(color & 0xff), int((color >> 8) & 0xff), int((color >> 16) & 0xff));
}

// Appends to data.curves and then reports whether that list holds anything, so the answer speaks
// for this image only when the caller passes a fresh SvgImportData.
bool curvesFrom(SvgImportData &data, const SvgAdapter::Image &image)
{
    for (const SvgAdapter::Shape &shape : image.shapes) {
        for (const SvgAdapter::Path &path : shape.paths) {
            // A path of one point is no curve.
            if (path.points.size() < 2)
                continue;
            const vxGraphics curve = CurveData::create(path.points.size());
            CurveData *c = curve.as<CurveData>();
            // Node type 1 marks a point on the curve, type 4 a Bezier control point.
            c->nodes.append(CurveNode(path.points.first(), 1));
            // Takes whole segments only. Seven points give i = 1 and i = 4, so seven nodes; with
            // six points the second segment lacks its end, the loop stops after i = 1 and four
            // nodes remain.
            for (int i = 1; i + 2 < path.points.size(); i += 3) {
                c->nodes.append(CurveNode(path.points.at(i), 4));
                c->nodes.append(CurveNode(path.points.at(i + 1), 4));
                c->nodes.append(CurveNode(path.points.at(i + 2), 1));
            }
            if (path.closed)
                c->setClosed(true);
            c->setPenColor(opaque(shape.strokeColor));
            c->setBrushColor(opaque(shape.fillColor));
            c->refresh();
            data.curves.append(curve);
        }
    }
    return !data.curves.isEmpty();
}

// SVG pixels are 96 to the inch and the page's points 72: the drawing comes in at its size,
// where the file puts it on the page, in the coordinates of the layer it goes to.
void placeOnPage(const QVector<vxGraphics> &curves, const vxGraphics &layer)
{
    // The factor is 0.75: 96 SVG pixels become 72 points, one inch.
    QTransform map = QTransform::fromScale(72.0 / 96.0, 72.0 / 96.0);
    bool invertible = false;
    // QTransform products apply the left factor first, so a point is scaled to page points and
    // then taken into the layer. With a layer shifted 100 points to the right, SVG x = 96 becomes
    // 72 and then -28. A layer transform without an inverse leaves the scaling alone.
    const QTransform fromPage =
        layer.as<GraphicsBaseData>()->transformUpTo(vxGraphics()).inverted(&invertible);
    if (invertible)
        map *= fromPage;
    for (const vxGraphics &curve : curves)
        curve.as<GraphicsBaseData>()->setTransform(map);
}

// QSettings cannot be copied. Returning the temporary directly relies on C++17 building it in the
// caller, so a named local would not compile here.
QSettings projectStore()
{
    return QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
}

// Cell shapes added to a halftone template, in file order from one index, as one step.
class commAddCellShapes : public UndoCommandFrame
{
public:
    commAddCellShapes(const QString &text, const vxGraphics &templ, int index,
                      const QVector<vxGraphics> &shapes, vGLWidget *canvas)
        : UndoCommandFrame(text, canvas), templ(templ), index(index), shapes(shapes)
    {}
    // By the QUndoCommand convention -1 means the command does not merge with its neighbours.
    int id() const override { return -1; }

protected:
    void redoChange() override
    {
        // Ascending order keeps the file's order: with index 2, three shapes go in at 2, 3 and 4.
        for (int i = 0; i < shapes.size(); ++i)
            HalftoneStrokesTemplateData::insertCellShape(templ, index + i, shapes.at(i));
    }
    void undoChange() override
    {
        // Taken out from the back, so each removal leaves the positions of the shapes still to be
        // removed unchanged.
        for (int i = shapes.size() - 1; i >= 0; --i)
            HalftoneStrokesTemplateData::removeCellShape(templ, index + i);
    }

private:
    vxGraphics templ;
    int index;
    QVector<vxGraphics> shapes;
};

} // namespace

// False has two meanings: on a refusal data.reason is set by the adapter, while a file that reads
// but yields no curve leaves the reason as it was.
bool parseSvgBytes(SvgImportData &data, const QByteArray &bytes)
{
    QElapsedTimer clock;
    clock.start();
    SvgAdapter::Image image;
    if (!SvgAdapter::parse(bytes, image, &data.reason))
        return false;
    const bool made = curvesFrom(data, image);
    appendLog(QStringLiteral("SVG Imported: %1").arg(data.curves.size()));
    appendLog(QStringLiteral("elapsed: %1").arg(clock.elapsed()));
    return made;
}

bool parseSvgFile(SvgImportData &data, const QString &fileName)
{
    QElapsedTimer clock;
    clock.start();
    SvgAdapter::Image image;
    if (!SvgAdapter::parseFile(fileName, image, &data.reason))
        return false;
    const bool made = curvesFrom(data, image);
    appendLog(QStringLiteral("SVG Imported: %1").arg(data.curves.size()));
    appendLog(QStringLiteral("elapsed: %1").arg(clock.elapsed()));
    return made;
}

void addSvgImportDialogs(vProjectAskers &askers)
{
    askers.askSvgPath = [](QWidget *parent, const QString &folder) {
        // A cancelled dialog returns an empty name, which both callers take as the sign to stop.
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Open SVG Element"), folder,
                                            QStringLiteral("Scalable Vector Graphics (*.svg)"),
                                            nullptr, QFileDialog::DontUseNativeDialog);
    };
    askers.warnTitled = [](const QString &title, const QString &text) {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Close);
        box.exec();
    };
    askers.askShapesNotEquivalent = [] {
        QMessageBox box(QMessageBox::Question, QString(),
                        QStringLiteral("Curves is not equivalent.\nSmooth morphing will not work "
                                       "properly.\nContinue ?"),
                        QMessageBox::Yes | QMessageBox::No);
        // Escape answers No as well, since No is the only button with that role in the box.
        return QMessageBox::StandardButton(box.exec());
    };
}

void vProjectHandler::requestShowOvershadow(bool on)
{
    emit hub()->showOvershadow(on);
}

void vProjectHandler::requestHideOvershadow()
{
    emit hub()->hideOvershadow();
}

void vProjectHandler::requestOpenProject(const QString &fileName)
{
    emit hub()->openProjectRequest(fileName);
}

void vProjectHandler::importSVG()
{
    vxGraphics target;
    // The target is checked before the dialog opens, so the user is not asked for a file that has
    // nowhere to go.
    if (!glWidget || !glWidget->targetGroup(target) || !ask.askSvgPath)
        return;
    const QString folder =
        projectStore()
            .value(QStringLiteral("source_image_path"),
                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
            .toString();
    const QString fileName = ask.askSvgPath(glWidget, folder);
    if (fileName.isEmpty())
        return;
    importSVG(fileName);
}

bool vProjectHandler::importSVG(const QString &fileName)
{
    vxGraphics target;
    if (!glWidget || !glWidget->targetGroup(target))
        return false;
    // There is no return between here and requestHideOvershadow, so the overlay also comes off
    // when parsing fails. Keep it so when adding a new failure path.
    requestShowOvershadow(true);
    // The overlay is painted before the work; the user's input waits, so nothing is edited
    // while the file is read.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    SvgImportData data;
    const bool parsed = parseSvgFile(data, fileName);
    if (parsed) {
        placeOnPage(data.curves, target);
        addCurvesAsForm(data.curves, target, vxGraphics(), QStringLiteral("Import SVG"));
        glWidget->validateObjects();
        glWidget->update();
        emit hub()->startRender();
    } else if (ask.warnTitled) {
        ask.warnTitled(QStringLiteral("Import SVG"), QStringLiteral("Can's parse this file..."));
    }
    requestHideOvershadow();
    return parsed;
}

void vProjectHandler::addHalftoneItemTo(int index, TGraphicsBase tmpl)
{
    if (!glWidget || !ask.askSvgPath)
        return;
    QSettings store = projectStore();
    const QString folder = store.value(QStringLiteral("source_svg_path")).toString();
    const QString fileName = ask.askSvgPath(nullptr, folder);
    if (fileName.isEmpty())
        return;
    // Stored before the file is read, so the next dialog opens in this folder even if the file
    // turns out unusable.
    store.setValue(QStringLiteral("source_svg_path"), QFileInfo(fileName).absolutePath());
    addHalftoneItemFrom(fileName, index, tmpl);
}

bool vProjectHandler::addHalftoneItemFrom(const QString &fileName, int index,
                                          const vxGraphics &tmpl)
{
    const vxGraphics group = HalftoneStrokesTemplateData::cellShapes(tmpl);
    if (!glWidget || !groupOf(group))
        return false;
    SvgImportData data;
    if (!parseSvgFile(data, fileName))
        return false;
    const int count = groupOf(group)->childCount();
    // A negative index means the place before the last shape, and the clamp keeps the result
    // within the list. With five shapes, -1 gives 4 and 9 gives 5, the end; with none, -1 gives 0.
    int at = index < 0 ? count - 1 : index;
    at = qBound(0, at, count);
    // Without a first shape there is nothing to compare with.
    const vxGraphics first = count > 0 ? groupOf(group)->childList().first() : vxGraphics();
    // Zero switches the comparison below off, as happens when the first shape is not a curve.
    const int n = first && first->classId() == ClassIds::Curve
                      ? first.as<CurveData>()->nodeCount()
                      : 0;
    QVector<vxGraphics> shapes;
    for (const vxGraphics &curve : qAsConst(data.curves)) {
        CurveData *c = curve.as<CurveData>();
        // The stroke colour replaces the file's fill colour.
        c->setBrushColor(c->penColor());
        // Asked once per differing curve, and No leaves out that curve alone. Without an asker the
        // curve is kept.
        if (n > 0 && c->nodeCount() != n && ask.askShapesNotEquivalent &&
            ask.askShapesNotEquivalent() == QMessageBox::No)
            continue;
        shapes.append(curve);
    }
    // Nothing is pushed when every curve was declined, so no empty step enters the history.
    if (shapes.isEmpty())
        return false;
    glWidget->pushUndoCommand(
        new commAddCellShapes(QStringLiteral("add cell shapes"), tmpl, at, shapes, glWidget),
        true);
    emit hub()->modelChanged();
    emit hub()->startRender();
    return true;
}
