#pragma once

#include "model/vxGraphics.h"

#include <QDialog>
#include <QVector>

#include <functional>
#include <memory>

namespace Ui {
class ColorIndexDialog;
}

class vGLWidget;

// What "Index Image" works on: the single selected free mesh, the layer the result is added to
// and the picture the copies split. `problem` says, for the user, why it cannot run.
struct IndexImageSource
{
    vxGraphics mesh;
    vxGraphics layer;
    vxGraphics picture;
    QString problem;

    bool ready() const { return problem.isEmpty(); }

    // From a selection: `selected` is the first selected object, `single` whether it is the only
    // one, `activeLayer` the layer new objects go to (null when there is none). The picture is
    // the layer's own, else that of the nearest enclosing section, else the document's.
    static IndexImageSource find(const vxGraphics &selected, bool single,
                                 const vxGraphics &activeLayer);
    static IndexImageSource fromCanvas(vGLWidget *canvas);
};

struct IndexImageOptions
{
    int colors = 9;
    int overlap = 0;
    int angleStep = 10;
    bool coloured = false;
    bool originalThickness = false;
    // One copy per exact colour of the picture; otherwise one per brightness band.
    bool paletteMode = false;
};

// One brightness band: the blue-channel values [low, high] and the grey that colours its copy.
struct IndexBand
{
    int low;
    int high;
    int grey;
};

// The bands of brightness mode for n copies: equal widths of 256 / n, the last ending at 255 at
// most, so that values past n · (256 / n) fall in no band.
QVector<IndexBand> brightnessBands(int n);

// The palette list of a picture holds its 255 most frequent colours. Palette mode is only
// sound when that list holds every colour of the picture: a photograph would give 255 copies
// and 255 full-size masks and still leave most of its pixels out.
constexpr int indexPaletteSize = 255;
// The number of distinct colours of the picture, counted up to indexPaletteSize + 1.
int distinctColorsUpTo256(const vxGraphics &picture);

// A new section layer holding one masked copy of the source's mesh per colour or band, in order
// (the first colour or band first). Null when the source is not ready.
vxGraphics buildIndexedLayer(const IndexImageSource &source, const IndexImageOptions &options);

// The "Indexed Color" dialog: splits the selected free mesh into copies that each engrave one
// colour or one brightness band of the source picture, collected in a new section layer.
class ColorIndexDialog : public QDialog
{
    Q_OBJECT

public:
    // How the finished layer enters the document, with the title of the undo step. The default
    // appends it to the layer directly and marks the canvas's document modified; the main window
    // replaces it with a step that pushes the project's add-to-model command, so that the whole
    // layer is undone as one.
    using AddLayerStep = std::function<void(const QString &title, const vxGraphics &parent,
                                            const vxGraphics &layer)>;

    // Works on the selection of the hub's canvas.
    explicit ColorIndexDialog(QWidget *parent);
    ColorIndexDialog(const IndexImageSource &source, QWidget *parent);
    ~ColorIndexDialog() override;

    void setAddLayerStep(AddLayerStep step) { addLayerStep = std::move(step); }
    bool isPaletteMode() const { return paletteMode; }
    IndexImageOptions options() const;

private slots:
    void on_startButton_clicked();
    void on_closeButton_clicked();

private:
    void restoreSettings();
    void storeSettings();
    void detectPalette();

    std::unique_ptr<Ui::ColorIndexDialog> ui;
    IndexImageSource source;
    AddLayerStep addLayerStep;
    bool paletteMode = false;
};
