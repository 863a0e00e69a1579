#pragma once

#include "project/CurveCommands.h"
#include "project/UndoCommands.h"

#include <QBrush>
#include <QDomDocument>
#include <QImage>
#include <QPainterPath>
#include <QPen>

#include <memory>

class MaskCurveList;

// Undo commands of raster and vector masks. Redo and undo run under an edit hold of the
// document guard (UndoCommandFrame).

// A form recorded whole with its raster mask map kept aside by value: the map is an image of the
// source picture's size, shared with the form rather than encoded into the text of every step.
class FormSnapshot
{
public:
    void record(const vxGraphics &form);
    // Reads the form back and rebuilds its mask from the recorded map.
    void restore(const vxGraphics &form) const;
    bool isEmpty() const { return state.isEmpty(); }
    void takeHandles(QVector<vxGraphics> &out) { state.takeHandles(out); }
    QImage map() const { return maskMap; }

private:
    UndoSnapshot state;
    QImage maskMap;
    QRectF maskRect;
};

// An image of the source picture's size with the group's raster mask painted on it: the map
// within its rectangle, white where it does not reach (the render lets no stroke through there),
// and the mask fill colour everywhere while the map is not made yet. Null without a picture.
QImage renderMaskImage(const vxGraphics &group);
// The group's map with the path painted on it, made on the part of the picture the result keeps
// (`placed`, picture pixels), which a rebuild crops as it would the painting of renderMaskImage's
// whole picture. `clear` starts from a white map. Null where the map does not lie on whole pixels
// of a white fill: then the whole picture is to be painted.
QImage paintMaskLocally(const vxGraphics &group, const QPainterPath &path, const QPen &pen,
                        const QBrush &brush, bool clear, QRect &placed);

// Paints a region into a form's raster mask map; makes the form when there is none.
class commEditMask : public UndoCommandFrame
{
public:
    commEditMask(const vxGraphics &section, const vxGraphics &form, const vxGraphics &sourceStrokes,
                 const QPainterPath &path, const QPen &pen, const QBrush &brush,
                 const QRectF &rectangle, const QTransform &transform, int mode,
                 bool growingAllowed, vGLWidget *canvas);
    ~commEditMask() override;
    // The edited or made form, for the creator to select after the push.
    vxGraphics form() const { return target; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    void fillNewForm();
    void growTo(const QRectF &rect);

    bool created = false;
    vxGraphics section;
    vxGraphics target;
    vxGraphics sourceStrokes;
    QPainterPath path;
    QPen pen;
    QBrush brush;
    QImage image;
    QRectF rectangle;
    QTransform transform;
    std::unique_ptr<QUndoCommand> child;
    int mode;
    bool growingAllowed;
    bool pathValid = true;
    bool prepared = false; // the form was recorded and, when new, filled
    FormSnapshot before;
    FormSnapshot after;
};

// Swaps a strokes group's raster mask map between two images its creator made.
class commStoreMask : public UndoCommandFrame
{
public:
    commStoreMask(const QString &text, const QRect &beforeRect, const QImage &beforeImage,
                  const QRect &afterRect, const QImage &afterImage, const vxGraphics &group,
                  vGLWidget *canvas);
    ~commStoreMask() override;
    int id() const override { return 5; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    void apply(const QImage &image, const QRect &rect, const PictureSlots *state);

    vxGraphics group;
    // The group's mask as the command found it (built picture, pending rebuild) when the map
    // was still the before image: a map that outgrew a replaced picture is fitted to it by the
    // next rebuild, and the undo must not leave it cut.
    PictureSlots beforeState;
    bool beforeStateKept = false;
    QImage beforeImage;
    QImage afterImage;
    QRect beforeRect;
    QRect afterRect;
    QList<TGraphicsBase> selection;
};

// Changes the vector mask of a form, or of a section without a form; adds wrinkles (mode 10).
class commEditVectorMask : public UndoCommandFrame
{
public:
    commEditVectorMask(const QString &text, const QList<TGraphicsBase> &curves, int mode,
                       const vxGraphics &section, const vxGraphics &form, vGLWidget *canvas);
    commEditVectorMask(const QString &text, const vxGraphics &curve, int mode,
                       const vxGraphics &section, const vxGraphics &form, vGLWidget *canvas);
    ~commEditVectorMask() override;
    int id() const override { return 34; }
    vxGraphics form() const { return target; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    vxGraphics maskOwner() const;

    vxGraphics section;
    vxGraphics target;
    int mode;
    vxGraphics curve;
    // The curve as given: a union or difference may reshape the curve object, and every redo
    // must start from the same curve.
    CurveState original;
    QList<CurveState> listOriginals;
    // The mask curves and a strokes group's mask attributes at one moment, read back into the
    // curve objects they were: other steps keep handles to them.
    struct MaskState
    {
        QDomDocument document;
        QDomElement element;
        QVector<vxGraphics> curves;
        bool transparent = false;
        int transparency = 0;
        bool joined = true;

        bool isNull() const { return element.isNull(); }
        void record(const vxGraphics &owner, MaskCurveList *mask, const QString &name);
        void restore(const vxGraphics &owner, MaskCurveList *mask) const;
    };
    MaskState before;
    // A union or difference makes new mask curves, and steps higher on the stack hold them:
    // later redos read back the mask as the first redo left it, taken at the first undo (after
    // the update that followed), into the same curve objects.
    MaskState after;
    std::unique_ptr<QUndoCommand> child;
    QList<TGraphicsBase> curves;
};

class commRemoveCurveFromVectorMask : public UndoCommandFrame
{
public:
    commRemoveCurveFromVectorMask(const QString &text, const vxGraphics &curve,
                                  const vxGraphics &group, vGLWidget *canvas);
    ~commRemoveCurveFromVectorMask() override;
    int id() const override { return 31; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    vxGraphics group;
    vxGraphics curve;
    int index = -1;
};
