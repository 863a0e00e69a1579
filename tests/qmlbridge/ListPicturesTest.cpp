// The pictures of the icon lists on the properties page: the free template's "Type" list (one for
// each way its curves become strokes) and the halftone kind's cell layout, turning and
// morphing lists. Each picture tells itself apart from the others of its list at both scales.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <vector>

namespace {

// Pixels of light strokes (the curves and the lines made from them) over the dark field.
int strokePixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 200 && qGray(image.pixel(x, y)) > 120;
    return n;
}

// Pixels where two pictures of one size differ clearly.
int differingPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40;
    return n;
}

} // namespace

TEST(ListPictures, EveryChoiceHasAPictureOfItsOwnAtBothScales)
{
    struct List
    {
        const char *folder;
        std::vector<const char *> names;
    };
    const List lists[] = {
        {"freecurve", {"hand", "morph", "norm", "quad", "hex", "circle"}},
        {"halftone", {"all", "odd", "even"}},
        {"halftone", {"off", "step", "color"}},
        {"halftone", {"sharp", "smooth"}},
    };
    for (const List &list : lists) {
        for (int scale : {1, 2}) {
            std::vector<QImage> pictures;
            for (const char *name : list.names) {
                const QString path = QStringLiteral(":/qml/resources/qml/images/%1/%2%3.png")
                                         .arg(QLatin1String(list.folder), QLatin1String(name),
                                              scale == 2 ? QStringLiteral("@2x") : QString());
                const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
                ASSERT_FALSE(image.isNull()) << path.toStdString();
                EXPECT_EQ(image.size(), QSize(16, 16) * scale) << path.toStdString();
                // Strokes cover a visible share but not the whole field.
                const int strokes = strokePixels(image);
                EXPECT_GT(strokes, 10 * scale * scale) << path.toStdString();
                EXPECT_LT(strokes, 16 * 16 * scale * scale / 2) << path.toStdString();
                pictures.push_back(image);
            }
            for (size_t i = 0; i < pictures.size(); ++i)
                for (size_t j = i + 1; j < pictures.size(); ++j)
                    EXPECT_GT(differingPixels(pictures[i], pictures[j]), 6 * scale * scale)
                        << list.folder << ": " << list.names[i] << " and " << list.names[j]
                        << " at scale " << scale;
        }
    }
}
