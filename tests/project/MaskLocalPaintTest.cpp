// A mask edit paints only the part of the picture that the rebuilt map keeps; the map and its
// rectangle after the rebuild must be those of painting the whole picture.
#include "meshes/FreeMeshData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "project/MaskCommands.h"
#include "strokes/StrokesGroupData.h"
#include "tests/support/TreeDisposer.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPathStroker>

#include <utility>

namespace {

// A row of the table below: the map a form starts with, the shape painted on it and whether
// paintMaskLocally is expected to paint it. The fill has a default and stands last, so a row may
// leave it out.
struct Case
{
    const char *name;
    int map;       // 0 none, 1 a cropped map with a dark patch, 2 a white map over the picture
    QPainterPath path;
    QColor colour;
    bool clear;    // mode 4
    int tolerance;
    bool local;    // the part alone is painted
    quint32 fill = 0xffffffffu; // the colour new maps of the form are made of
};

QPainterPath ellipse(double x, double y, double rx, double ry)
{
    QPainterPath path;
    path.addEllipse(QPointF(x, y), rx, ry);
    return path;
}

// A band that crosses itself: the last stretch of the line runs back over the first, near x = 82.
// Winding fill keeps the crossing filled, where the odd-even rule could leave a hole in it.
QPainterPath band()
{
    QPainterPath line;
    line.moveTo(10.3, 12.7);
    line.lineTo(90.2, 70.9);
    line.lineTo(150.6, 20.1);
    line.lineTo(60.0, 80.0);
    QPainterPathStroker stroker;
    stroker.setWidth(9);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath outline = stroker.createStroke(line);
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

struct Form
{
    // Two forms made from the same case start alike, which the comparison in the first test
    // depends on. The form covers the whole picture of 200 by 120.
    explicit Form(const Case &c)
    {
        QImage image(200, 120, QImage::Format_RGB32);
        image.fill(Qt::gray);
        picture = PictData::create(image, 1.0, 1.0);
        section = LrSectionData::create(QStringLiteral("masked"));
        LrSectionData::setSourcePict(section, picture);
        form = FreeMeshData::create(QRectF(0, 0, 200, 120));
        section.as<GraphicsBaseData>()->appendChild(form);
        g = StrokesGroupData::fromHandle(form);
        g->maskFillColor = c.fill;
        g->tolerance = c.tolerance;
        g->setMaskEnabled(true);
        if (c.map == 1) {
            QImage map(70, 40, QImage::Format_ARGB32);
            map.fill(0xffffffffu);
            QPainter painter(&map);
            // With the map placed at (110, 60), the patch falls on picture pixels 130 to 154
            // across and 70 to 84 down.
            painter.fillRect(QRect(20, 10, 25, 15), QColor(40, 40, 40));
            painter.end();
            g->setMaskMap(map, QRectF(110, 60, 70, 40));
        } else if (c.map == 2) {
            QImage map(200, 120, QImage::Format_ARGB32);
            map.fill(0xffffffffu);
            g->setMaskMap(map, QRectF(0, 0, 200, 120));
        }
        // Rebuilds before any painting, with the fill colour and tolerance set above already in
        // force.
        g->rebuildMaskPicture();
        disposer.roots = {section, picture};
    }
    vxGraphics picture;
    vxGraphics section;
    vxGraphics form;
    StrokesGroupData *g = nullptr;
    // Declared last, so it is destroyed first, while the handles above still exist.
    TreeDisposer disposer;
};

} // namespace

TEST(MaskLocalPaint, KeepsTheMapThatPaintingTheWholePictureKeeps)
{
    // The shapes press on the limits of what is kept. The wiping hole has radius 60 about (145,
    // 78), and the map's farthest corner (180, 100) is about 41 away, so it covers the whole map.
    // The disc over the edge reaches x = 215 and y = -13. The margin of 150 exceeds the picture's
    // height of 120.
    const Case cases[] = {
        {"disc on no map", 0, ellipse(50, 40, 12, 12), Qt::black, false, 10, true},
        {"band on no map", 0, band(), Qt::black, false, 10, true},
        {"disc joining a cropped map", 1, ellipse(40, 30, 9.3, 6.1), Qt::black, false, 10, true},
        {"hole in a cropped map", 1, ellipse(140, 75, 6, 6), Qt::white, false, 10, true},
        {"hole wiping the map out", 1, ellipse(145, 78, 60, 60), Qt::white, false, 10, true},
        {"hole on no map", 0, ellipse(30, 30, 5, 5), Qt::white, false, 10, true},
        {"over the picture's edge", 1, ellipse(195, 2, 20, 15), Qt::black, false, 10, true},
        {"beyond the picture", 0, ellipse(400, 300, 20, 20), Qt::black, false, 10, true},
        {"clearing first", 1, ellipse(20, 100, 8, 8), Qt::black, true, 10, true},
        {"white map", 2, band(), Qt::black, false, 3, true},
        {"margin larger than the picture", 1, ellipse(60, 60, 4, 4), Qt::black, false, 150,
         true},
        {"empty path", 1, QPainterPath(), Qt::black, false, 10, true},
        // Outside its rectangle a map hides the strokes whatever colour new maps start with.
        {"disc joining a cropped map on a black fill", 1, ellipse(40, 30, 9.3, 6.1), Qt::black,
         false, 10, true, 0xff000000u},
        {"hole in a white map on a grey fill", 2, ellipse(60, 50, 7, 7), Qt::white, false, 10,
         true, 0xff808080u},
        {"clearing first on a black fill", 0, ellipse(20, 100, 8, 8), Qt::black, true, 10, true,
         0xff000000u},
    };
    for (const Case &c : cases) {
        Form whole(c);
        Form part(c);

        // The reference: the whole mask as rendered, painted with the same pen, brush and path,
        // then stored and rebuilt.
        QImage painted = renderMaskImage(whole.form);
        ASSERT_FALSE(painted.isNull()) << c.name;
        if (c.clear)
            painted.fill(0xffffffffu);
        {
            QPainter painter(&painted);
            painter.setPen(Qt::NoPen);
            painter.setBrush(c.colour);
            painter.drawPath(c.path);
        }
        whole.g->setMaskMapImage(painted);
        whole.g->rebuildMaskPicture();

        QRect placed;
        const QImage local =
            paintMaskLocally(part.form, c.path, QPen(Qt::NoPen), QBrush(c.colour), c.clear, placed);
        // A null image means that the local way was declined, which must not happen in this table.
        ASSERT_EQ(!local.isNull(), c.local) << c.name;
        part.g->setMaskMapImage(local);
        // The local image covers just the placed part, so its rectangle has to be set along with
        // it, before the rebuild.
        part.g->mask_map_rect = QRectF(placed);
        part.g->rebuildMaskPicture();

        EXPECT_EQ(part.g->mask_map_rect, whole.g->mask_map_rect) << c.name;
        EXPECT_EQ(part.g->maskMap, whole.g->maskMap) << c.name;
    }
}

TEST(MaskLocalPaint, AMapOffWholePixelsOrAnotherFillWithoutAMapPaintsTheWholePicture)
{
    Case c{"", 1, ellipse(50, 40, 12, 12), Qt::black, false, 10, false};
    QRect placed;
    Form shifted(c);
    // Half a pixel to the right the map's pixels no longer line up with the picture's, so the
    // answer is a null image.
    shifted.g->setMaskMap(shifted.g->maskMap, shifted.g->mask_map_rect.translated(0.5, 0));
    EXPECT_TRUE(paintMaskLocally(shifted.form, c.path, QPen(Qt::NoPen), QBrush(Qt::black), false,
                                 placed)
                    .isNull());
    // A map not made yet is made of its fill colour over the whole picture.
    Case none{"", 0, ellipse(50, 40, 12, 12), Qt::black, false, 10, false, 0xff808080u};
    Form grey(none);
    // Taken away after the constructor, whose rebuild may already have made a map.
    grey.g->maskMap = QImage();
    EXPECT_TRUE(
        paintMaskLocally(grey.form, c.path, QPen(Qt::NoPen), QBrush(Qt::black), false, placed)
            .isNull());
}
