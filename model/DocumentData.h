#pragma once

#include "model/GraphicsBaseData.h"

#include <QSizeF>
#include <QVector>

// A named rectangle of the page, in the page's units.
struct ViewArea
{
    QString title;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(const ViewArea &a, const ViewArea &b)
    {
        return a.title == b.title && a.x == b.x && a.y == b.y && a.width == b.width &&
               a.height == b.height;
    }
};

// The root of an open document: the page, the pictures placed on it, the composite page picture
// made from them and the model (the root section layer under which all artwork lives). Sections
// without a picture of their own finally sample the composite picture.
//
// The GUI thread owns every field; the render thread only reads the composite picture and the
// model between update passes.
class DocumentData : public GraphicsBaseData
{
public:
    // An empty document for reading: no page size, an empty picture group, a new section.
    DocumentData();
    ~DocumentData() override;

    static vxGraphics create(const QSizeF &sizeMm, double dpi);
    // A document laid out on the picture: page size and resolution come from it, and it is the
    // first picture on the page. A null model gives a new section.
    static vxGraphics create(const vxGraphics &picture, const vxGraphics &model);

    quint32 classId() const override { return 0x01000003u; }
    GraphicsData *newInstance() const override;
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    bool update() override;
    void postUpdate() override;
    void endUpdate() override;
    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override;
    void dispose() override;
    QRectF boundingRect() const override;
    void draw(DrawContext &context) override;

    // A new composite picture of the page size at the page resolution, fitted to the page in
    // points; none when the page has no usable size. It is white until the next update draws
    // the pictures on it, unless one picture covers the page pixel for pixel: then it shows that
    // picture's pixels at once, without a copy of them.
    void makeComposite();

    static QSizeF size(const vxGraphics &document);
    static double dpi(const vxGraphics &document);
    static double pixelsPerPoint(const vxGraphics &document);
    static double pixelsPerMm(const vxGraphics &document);
    static vxGraphics docPict(const vxGraphics &document);
    static vxGraphics model(const vxGraphics &document);
    static vxGraphics images(const vxGraphics &document);
    static QVector<ViewArea> viewAreas(const vxGraphics &document);
    static int viewAreaIndex(const vxGraphics &document);
    static bool singleWorkspace(const vxGraphics &document);

    static void setModel(const vxGraphics &document, const vxGraphics &model);
    static void addImage(const vxGraphics &document, const vxGraphics &picture);
    static void setViewAreas(const vxGraphics &document, const QVector<ViewArea> &areas);
    static void setViewAreaIndex(const vxGraphics &document, int index);
    static void setSingleWorkspace(const vxGraphics &document, bool value);
    // A new page-sized picture with the picture drawn at its place on the page; null when the
    // document has no composite picture.
    static vxGraphics pictureOnPage(const vxGraphics &document, const vxGraphics &picture);
    static QColor backgroundColor();

    // Millimetres to points for fitting the composite picture onto the page.
    static constexpr double PointsPerMm = 2.83465;

private:
    vxGraphics newComposite(const QSize &pixels, double hFactor, double vFactor);
    void rebuildComposite();

    QSizeF pageSize{-1.0, -1.0};
    double pageDpi = 72.0;
    vxGraphics compositePict;
    vxGraphics imageGroup;
    vxGraphics modelRoot;
    bool compositeStale = false;
    // The composite shows the covering picture's own pixels rather than a page of its own.
    bool compositeIsView = false;
    QVector<ViewArea> areas;
    int view_area_ix = -1;
    bool single_workspace = false;
    // Set by setSingleWorkspace and by a file that stores the flag: the user's or an edit's choice
    // (Replace Current gives a section a picture the page does not show) outlives the validations
    // until a picture is added to the page, which derives the flag from the page again.
    bool single_workspace_chosen = false;
};

inline bool isDocument(const vxGraphics &object)
{
    return object && object->classId() == 0x01000003u;
}
