/*
 * Splits the source picture of the active layer by colour or by brightness and builds a new layer
 * holding one copy of the selected mesh per part, each linked to a mask of its part.
 * IndexImageSource gathers the mesh, layer and picture, or a sentence saying what is missing;
 * buildIndexedLayer makes the layer apart from the document, and addLayerStep then puts it in. The
 * user does not choose between the two ways of splitting: detectPalette does, by the number of
 * distinct colours in the picture.
 */
#include "app/ColorIndexDialog.h"

#include "ui_ColorIndexDialog.h"

#include "canvas/vGLWidget.h"
#include "model/ClassIds.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"
#include "project/UndoCommands.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesTemplateData.h"

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>
#include <unordered_set>

namespace {

const QString titleIndexImage = QStringLiteral("Index Image");

// QSettings cannot be copied; returning the temporary directly relies on C++17 building it in the
// caller's place, so it cannot first be put into a named variable.
QSettings userInterfaceStore()
{
    return QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
}

// The mask and the part colour of one copy.
struct CopyPart
{
    vxGraphics mask;
    QRgb colour;
};

// Fits one template of a copy to its part. The continuity mask and the angle are set in each case;
// with originalThickness the thickness, bas-relief and dashes links stay as the clone brought
// them.
void editTemplate(StrokesTemplateData *t, const CopyPart &part, double angle,
                  const IndexImageOptions &options)
{
    if (options.coloured) {
        t->setIntProperty(PropertyIds::ColorMode, 2);
        t->markChanged();
        // Written as a number, not through the colour property, which would turn pure black or
        // white into the plain modes.
        t->color = 0xff000000u | (part.colour & 0x00ffffffu);
        // The assignment above goes round the property setters, so the colour level is invalidated
        // and the change marked here.
        t->invalidate(Invalidation::ColorLevel);
        t->markChanged();
        // Splitting by brightness shows templates that were hidden in the original; in palette
        // mode a hidden one stays hidden.
        if (!options.paletteMode) {
            t->visible = true;
            t->markChanged();
        }
    }
    t->setDoubleProperty(PropertyIds::Angle, angle);
    t->setLink(PropertyIds::ContinuityPict, part.mask);
    if (!options.originalThickness) {
        t->setLink(PropertyIds::ThicknessPict, part.mask);
        t->setLink(PropertyIds::BasreliefPict, part.mask);
        t->setLink(PropertyIds::DashesPict, part.mask);
    }
}

} // namespace

// ---- the split ----

IndexImageSource IndexImageSource::find(const vxGraphics &selected, bool single,
                                        const vxGraphics &activeLayer)
{
    IndexImageSource source;
    // The tests run in the order mesh, layer, picture, and the first that fails sets the message.
    // The class must be exactly FreeMesh; a related class is refused.
    if (!single || !selected || selected->classId() != ClassIds::FreeMesh) {
        source.problem = QCoreApplication::translate(
            "ColorIndexDialog", "Select a single free mesh to index the picture with.");
        return source;
    }
    source.mesh = selected;
    if (!activeLayer) {
        source.problem = QCoreApplication::translate("ColorIndexDialog",
                                                     "There is no layer to add the result to.");
        return source;
    }
    source.layer = activeLayer;
    // A layer that is not a section samples the picture of the section it lies in.
    vxGraphics section = activeLayer;
    // Climbs parent by parent until the class id has all the bits of the section family. An object
    // that is no GraphicsBaseData, or has no parent, ends the climb with an empty handle.
    while (section && (section->classId() & ClassIds::SectionFamily) != ClassIds::SectionFamily) {
        auto *base = dynamic_cast<GraphicsBaseData *>(section.data());
        section = base ? base->parent() : vxGraphics();
    }
    if (!LrSectionData::sourcePict(section, source.picture, true) || !source.picture ||
        PictData::image(source.picture).isNull()) {
        // A picture handle whose image is null is dropped, so later code need test only the
        // handle.
        source.picture = vxGraphics();
        source.problem = QCoreApplication::translate("ColorIndexDialog",
                                                     "The layer has no source picture to index.");
    }
    return source;
}

IndexImageSource IndexImageSource::fromCanvas(vGLWidget *canvas)
{
    // Without a canvas the lookup still goes through find, so the result carries the message about
    // selecting a mesh.
    if (!canvas)
        return find(vxGraphics(), false, vxGraphics());
    const bool single = canvas->hasSingleSelection();
    vxGraphics layer;
    if (!canvas->activeLayer(layer))
        layer = vxGraphics();
    return find(canvas->firstSelected(), single, layer);
}

// Neighbouring bands share their edge level. For n = 4 the width is 64 and the bands are 0-64,
// 64-128, 128-192 and 192-255; fewer than one band gives an empty list.
QVector<IndexBand> brightnessBands(int n)
{
    QVector<IndexBand> bands;
    if (n < 1)
        return bands;
    const int width = 256 / n;
    bands.reserve(n);
    for (int k = 1; k <= n; ++k) {
        const int low = (k - 1) * width;
        // The last edge can come out as 256, as with n = 4, which is one past the highest 8-bit
        // level.
        const int high = std::min(k * width, 255);
        const double f = double(k) / n;
        // The grey moves from the low edge of its band towards the high edge as k grows, so the
        // last band gets its full upper level: for n = 4 the greys are 16, 96, 176 and 255.
        bands.append({low, high, int((1.0 - f) * low + f * high)});
    }
    return bands;
}

// Stops at the first colour beyond the palette size and returns indexPaletteSize + 1, which means
// "too many" and not a count. A null image gives 0.
int distinctColorsUpTo256(const vxGraphics &picture)
{
    const QImage &image = PictData::image(picture);
    if (image.isNull())
        return 0;
    // The loop compares whole 32-bit pixels, so other depths are converted first. The alpha byte
    // takes part: one colour with two alpha values counts as two.
    const QImage pixels =
        image.depth() == 32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    std::unordered_set<quint32> seen;
    // The set holds at most indexPaletteSize + 1 entries before the function returns, so this room
    // spares it any rehashing.
    seen.reserve(2 * (indexPaletteSize + 1));
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(pixels.constScanLine(y));
        // The complement always differs from the first pixel, so the first pixel of each row is
        // looked up.
        quint32 previous = ~line[0];
        for (int x = 0; x < pixels.width(); ++x) {
            // Pictures that fit the palette are made of runs; a run costs one lookup.
            if (line[x] == previous)
                continue;
            previous = line[x];
            seen.insert(previous);
            if (int(seen.size()) > indexPaletteSize)
                return indexPaletteSize + 1;
        }
    }
    return int(seen.size());
}

// Works on clones and leaves the source mesh as it is. The layer returned has not been put into
// the document; the result is null when the source is incomplete or no colours are asked for.
vxGraphics buildIndexedLayer(const IndexImageSource &source, const IndexImageOptions &options)
{
    if (!source.ready() || !source.mesh || !source.picture || options.colors < 1)
        return vxGraphics();

    QVector<QRgb> keys;
    QVector<IndexBand> bands;
    int copies = options.colors;
    if (options.paletteMode) {
        for (quint32 colour : PictData::colors(source.picture))
            keys.append(colour);
        // There cannot be more copies than colours: 9 asked for with 5 in the palette gives 5.
        copies = std::min(copies, int(keys.size()));
    } else {
        bands = brightnessBands(copies);
    }

    const vxGraphics layer = LrSectionData::create();
    auto *group = layer.as<GraphicsGroupData>();
    double angle = 0.0;
    for (int k = 0; k < copies; ++k) {
        CopyPart part;
        if (options.paletteMode) {
            part.colour = keys[k];
            part.mask = PictData::colorKeyMask(source.picture, QColor(keys[k]), options.overlap);
        } else {
            const IndexBand &band = bands[k];
            part.colour = qRgb(band.grey, band.grey, band.grey);
            part.mask = PictData::levelMask(source.picture, band.low, band.high, options.overlap);
        }
        const vxGraphics copy = cloneObject(source.mesh);
        // A part without a clone or a mask is left out, and the loop goes on with the next.
        if (!copy || !part.mask)
            continue;
        // The source mesh was the canvas selection, and its clone should not come in as selected.
        copy->selected = false;
        if (GraphicsGroupData *mesh = groupOf(copy)) {
            // Only direct children that are stroke templates are edited; others stay as cloned.
            for (const vxGraphics &child : mesh->childList()) {
                if (StrokesTemplateData *t = StrokesTemplateData::fromHandle(child))
                    editTemplate(t, part, angle, options);
            }
        }
        if (!options.paletteMode) {
            copy->visible = true;
            copy->markChanged();
        }
        // Reached only for copies that are added, so a part left out makes no gap: with a step of
        // 10 the added copies get 0, 10, 20 and so on.
        angle += options.angleStep;
        group->appendChild(copy);
    }
    return layer;
}

// ---- the dialog ----

ColorIndexDialog::ColorIndexDialog(QWidget *parent)
    : ColorIndexDialog(IndexImageSource::fromCanvas(vEnvironment::instance()->glWidget()), parent)
{}

ColorIndexDialog::ColorIndexDialog(const IndexImageSource &source, QWidget *parent)
    : QDialog(parent), ui(new Ui::ColorIndexDialog), source(source)
{
    ui->setupUi(this);
    // One undo step on the hub's canvas; without a canvas (nothing to undo on) the layer is
    // appended under the document guard.
    addLayerStep = [](const QString &title, const vxGraphics &parent, const vxGraphics &layer) {
        // The canvas is looked up when the step runs, not when the dialog is built.
        if (vGLWidget *canvas = vEnvironment::instance()->glWidget()) {
            canvas->pushUndoCommand(new commAddToModel(title, parent, layer, canvas), true);
            return;
        }
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        if (GraphicsGroupData *group = groupOf(parent))
            group->appendChild(layer);
    };
    // The order matters: detectPalette may replace the restored number of colours with the
    // picture's own count.
    restoreSettings();
    detectPalette();
    ui->messageLabel->setText(source.problem);
    ui->messageLabel->setVisible(!source.ready());
    ui->startButton->setEnabled(source.ready());
}

ColorIndexDialog::~ColorIndexDialog() = default;

void ColorIndexDialog::restoreSettings()
{
    const QSettings store = userInterfaceStore();
    auto number = [&store](const char *key, int fallback) {
        return store.value(QLatin1String(key), fallback).toInt();
    };
    // The check boxes are stored as booleans ("true"); an integer conversion of that text would
    // give 0 and forget the choice at every opening. Older stores may hold "1" or "0".
    auto flag = [&store](const char *key) {
        const QVariant value = store.value(QLatin1String(key), false);
        bool isNumber = false;
        const int asNumber = value.toString().toInt(&isNumber);
        // The text "true" is no number and goes through toBool, "0" and "1" are judged as numbers,
        // and a missing key ends as false.
        return isNumber ? asNumber != 0 : value.toBool();
    };
    ui->colorEdit->setValue(number("index_colors", 9));
    ui->overlapEdit->setValue(number("index_overlap", 0));
    ui->colouredBox->setChecked(flag("index_coloured"));
    ui->angleEdit->setValue(number("angle_step", 10));
    ui->originalThick->setChecked(flag("orig_thick"));
}

// Called from Start only, so values changed before a Close are not kept. The keys must match those
// in restoreSettings.
void ColorIndexDialog::storeSettings()
{
    QSettings store = userInterfaceStore();
    store.setValue(QStringLiteral("index_colors"), ui->colorEdit->value());
    store.setValue(QStringLiteral("index_overlap"), ui->overlapEdit->value());
    store.setValue(QStringLiteral("index_coloured"), ui->colouredBox->isChecked());
    store.setValue(QStringLiteral("angle_step"), ui->angleEdit->value());
    store.setValue(QStringLiteral("orig_thick"), ui->originalThick->isChecked());
}

void ColorIndexDialog::detectPalette()
{
    const int distinct = source.ready() ? distinctColorsUpTo256(source.picture) : 0;
    // A count of 0, from an unusable source or a null image, goes to the brightness branch
    // together with pictures of too many colours.
    if (distinct > 0 && distinct <= indexPaletteSize) {
        const int count = std::min(PictData::countColors(source.picture), indexPaletteSize);
        // The picture's own count becomes both limit and value, so the user can ask for fewer
        // parts but not for more.
        ui->colorEdit->setMaximum(count);
        ui->colorEdit->setValue(count);
        paletteMode = true;
    } else {
        paletteMode = false;
        ui->colouredBox->setEnabled(true);
        ui->colorEdit->setMaximum(indexPaletteSize);
    }
}

IndexImageOptions ColorIndexDialog::options() const
{
    IndexImageOptions o;
    o.colors = ui->colorEdit->value();
    o.overlap = ui->overlapEdit->value();
    o.angleStep = ui->angleEdit->value();
    o.coloured = ui->colouredBox->isChecked();
    o.originalThickness = ui->originalThick->isChecked();
    o.paletteMode = paletteMode;
    return o;
}

void ColorIndexDialog::on_startButton_clicked()
{
    if (!source.ready())
        return;
    // Both buttons are off before processEvents runs, so a waiting click cannot start a second
    // build or close the dialog; the call also lets the greyed buttons be drawn before the build
    // holds up the GUI thread.
    ui->startButton->setEnabled(false);
    ui->closeButton->setEnabled(false);
    QCoreApplication::processEvents();
    storeSettings();

    const vxGraphics layer = buildIndexedLayer(source, options());
    // A null layer adds nothing, yet the signals below are still sent and the dialog closes.
    if (layer && addLayerStep)
        addLayerStep(titleIndexImage, source.layer, layer);

    vEnvironment *hub = vEnvironment::instance();
    // Sent after the layer is in place, so that the receivers find it there; the render is asked
    // for last.
    emit hub->commandExecuted();
    emit hub->updateWorkspace();
    emit hub->updateUIRequest();
    emit hub->startRender();
    accept();
}

// Ends with the same result code as Start, so the caller cannot tell from it whether a layer was
// added.
void ColorIndexDialog::on_closeButton_clicked()
{
    accept();
}
