#pragma once

#include "model/GraphicsBaseData.h"

#include <QByteArray>
#include <QDomDocument>
#include <QImage>
#include <QPair>
#include <QPixmap>
#include <QVector>

// A raster picture of the document: an image and the resolution factors (pixels per document
// unit) that tie it to the page.
class PictData : public GraphicsBaseData
{
public:
    PictData();
    ~PictData() override;

    quint32 classId() const override { return 0x01000200u; }
    GraphicsData *newInstance() const override { return new PictData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    void postUpdate() override;
    bool readStream(ObjStreamReader &reader) override;
    QRectF boundingRect() const override;
    void paintThumbnail(QPainter &painter, const QRectF &rect) override;
    // The image into the bounding rectangle, at the picture's opacity. Pictures of this class
    // come in from files the program did not write itself (a layer's picture, the page's
    // picture of an older project, a pasted picture) and are shown as its own are.
    void draw(DrawContext &context) override;
    void updatePixelTransform() override;
    // A copy of the part of the picture inside r (in the picture's own coordinates), of the same
    // class (through newInstance) and with the same factors.
    virtual vxGraphics cropped(const QRectF &r) const;

    static vxGraphics create(const QImage &image, double hFactor, double vFactor);
    // The bounding rectangle of a picture of that many pixels and those factors.
    static QRectF boundsFor(const QSize &pixels, double hFactor, double vFactor);

    // Accessors by handle; a null handle answers the neutral value.
    // The pixels; an empty image for a null handle (never write through that one).
    static QImage &image(const vxGraphics &picture);
    static double hResolution(const vxGraphics &picture);
    static double vResolution(const vxGraphics &picture);
    static QPair<int, int> processing(const vxGraphics &picture); // (proc_rgb, proc_blur)
    static int pixelWidth(const vxGraphics &picture);
    static QPixmap pixmap(const vxGraphics &picture);
    static int dpi(const vxGraphics &picture); // 72 for a null handle
    static QSize sizeMm(const vxGraphics &picture);
    static QTransform pixelTransform(const vxGraphics &picture);

    static void setImage(const vxGraphics &picture, const QImage &image);
    static void setResolution(const vxGraphics &picture, double factor);
    static void setOpacity(const vxGraphics &picture, double value);
    static void setAlphaChannel(const vxGraphics &picture, const QImage &alpha);
    static void fill(const vxGraphics &picture, const QColor &color);

    static void blur(const vxGraphics &picture, const QRect &rect, int radius, bool alphaOnly);
    // A new picture (factors 1 x 1) holding the channel extraction and blur of the pair
    // (proc_rgb, proc_blur) applied to a copy of the image.
    static vxGraphics blurredCopy(const vxGraphics &picture, QPair<int, int> processing);
    // The most frequent pixel values (at most 255, most frequent first), counted on first use.
    static const QVector<quint32> &colors(const vxGraphics &picture);
    static int countColors(const vxGraphics &picture);
    // Black where the RGB equals the key's, white elsewhere.
    static vxGraphics colorKeyMask(const vxGraphics &picture, const QColor &key, int blurRadius);
    // A grey ramp from black at low to white at high of the lowest byte; white outside.
    static vxGraphics levelMask(const vxGraphics &picture, int low, int high, int blurRadius);
    static bool isUniform(const vxGraphics &picture);
    static vxGraphics cropped(const vxGraphics &picture, const QRectF &r);

    // A picture whose "ImageData" could not be decoded (damaged, or a size beyond the bounds
    // below) is read all the same, with no pixels: it keeps that element as the file had it and
    // writes it back unchanged until it is given an image, so that saving loses nothing. The
    // text says which picture it is and why it did not decode; empty for a picture that did.
    static bool isUndecoded(const vxGraphics &picture);
    static QString undecodedReason(const vxGraphics &picture);

    double h_resolution = 1.0;
    double v_resolution = 1.0;
    double width = 0.0;
    double height = 0.0;
    double opacity = 1.0;
    int proc_rgb = 0;
    int proc_blur = 0;

protected:
    // The pieces shared with the subclasses' stream readers.
    bool readStreamOffset(ObjStreamReader &reader);
    void imageReplaced();

    QImage pixels;
    // The "ImageData" element (alone in its document) of a picture that did not decode; null
    // otherwise. A picture read without one keeps a document with no element.
    QDomDocument undecodedData;
    bool undecoded = false;
    QString undecodedWhy;
    QVector<quint32> colorList;
    QTransform pixelMap; // bounding rectangle onto the pixel rectangle
};

// The picture the program makes for a page or a layer: it is not moved by setTransform and
// never hit, so that a click or a transform of what lies over it leaves it in place.
class BigPictData : public PictData
{
public:
    quint32 classId() const override { return 0x01000201u; }
    // A copy made through newInstance must stay a BigPictData, or a cloned picture would stop
    // drawing and become movable.
    GraphicsData *newInstance() const override { return new BigPictData; }
    bool readStream(ObjStreamReader &reader) override;
    bool hitTest(const QPointF &point, HitRecord &record) override;
    void setTransform(const QTransform &transform) override;

    static vxGraphics create(const QImage &image, double hFactor, double vFactor);
    // A new white image of the size and format.
    static vxGraphics create(const QSize &size, QImage::Format format, double hFactor,
                             double vFactor);
    static vxGraphics create(const QSizeF &size, QImage::Format format, double hFactor,
                             double vFactor);

    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override;

    // Kept as the older object stream gave them; nothing else uses them.
    vxGraphics streamObject;
    QString streamText;
    bool streamFlag = false;
};

// "ImageData": PNG bytes, compressed as qCompress does (4-byte big-endian length, then a zlib
// stream), Base64 in a CDATA section, with the pixel size in "width" and "height".
// The context, when given, is told of the picture's weight in the write once it is encoded.
void encodeImageData(QDomElement &element, QDomDocument &document, const QImage &image,
                     const XmlIoContext *context = nullptr);
// False when the text is not Base64 of a compressed PNG, or when the PNG is damaged or claims a
// size that the data cannot hold; then why, when given, says which.
bool decodeImageData(const QDomElement &element, QImage &image, QString *why = nullptr);

// The upper bounds on pictures read from files: a side of at most maxImageSide pixels, at most
// maxImagePixels pixels in all.
constexpr int maxImageSide = 32768;
constexpr qint64 maxImagePixels = qint64(1) << 28;

// Decodes image bytes of the format ("PNG", "BMP") only after they have been measured
// (measurePicture) within the bounds above, so a lying header cannot make a huge allocation.
bool loadBoundedImage(const QByteArray &data, const char *format, QImage &image);
// Inverts qCompress without trusting its length prefix: the output may grow only as far as a
// zlib stream of that size can expand.
bool boundedUncompress(const QByteArray &data, QByteArray &out);
// The same of the bytes of Base64 text, decoded as QByteArray::fromBase64 decodes them.
bool boundedUncompressBase64(const QByteArray &base64, QByteArray &out);

// True for a picture of either class (PictData, BigPictData); readers check what a file put into
// a picture's place before they use it as one.
inline bool isPictData(const vxGraphics &object)
{
    return object && (object->classId() & ~1u) == 0x01000200u;
}
