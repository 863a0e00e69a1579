// A save tells how far it has come while objects are written and pictures encoded, and writes
// the same bytes as a save nobody follows.

#include "ProjectFixture.h"

#include "model/EncodedImageCache.h"
#include "project/ProjectFileWriter.h"

#include "tests/support/TreeDisposer.h"

#include <QPainter>

#include <algorithm>

namespace {

// A picture of its own for each section, so that each is encoded.
QImage numberedPicture(int number, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(qRgb(number * 13 % 256, number * 71 % 256, 200));
    QPainter painter(&image);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    return image;
}

// The fixture's document with many sections, each with a picture and meshes of templates.
vxGraphics largeDocument(int sections, int meshesEach)
{
    const vxGraphics document = fixtureDocument();
    const vxGraphics model = DocumentData::model(document);
    for (int s = 0; s < sections; ++s) {
        const vxGraphics section = LrSectionData::create(QStringLiteral("section %1").arg(s));
        LrSectionData::setSourcePict(section,
                                     PictData::create(numberedPicture(s, 96 + s), 1.0, 1.0));
        for (int m = 0; m < meshesEach; ++m) {
            groupOf(section)->append(meshWithLinearTemplates(QRectF(5 * m, 5 * s, 60, 40),
                                                             QStringLiteral("mesh %1").arg(m), 2));
            GraphicsBaseData::setParent(groupOf(section)->childList().last(), section);
        }
        groupOf(model)->append(section);
        GraphicsBaseData::setParent(section, model);
    }
    return document;
}

QString listed(const QList<int> &values)
{
    QString text;
    for (int v : values)
        text += QString::number(v) + QLatin1Char(' ');
    return text;
}

bool strictlyIncreasing(const QList<int> &values)
{
    return std::adjacent_find(values.begin(), values.end(), [](int a, int b) { return a >= b; }) ==
           values.end();
}

} // namespace

TEST(SaveProgress, ManyIncreasingValuesUpToTheEndAndTheSameBytes)
{
    const vxGraphics document = largeDocument(12, 8);
    TreeDisposer disposer{{document}};
    const QColor page(0x12, 0x34, 0x56);
    // Each save encodes the pictures: none comes from the cache of an earlier one.
    EncodedImageCache::clear();
    const QByteArray quiet = projectFileBytes(document, page);
    ASSERT_FALSE(quiet.isEmpty());

    struct Case
    {
        int upTo;
    };
    for (const Case &test : {Case{100}, Case{95}}) {
        SCOPED_TRACE(test.upTo);
        EncodedImageCache::clear();
        QList<int> values;
        const QByteArray followed =
            projectFileBytes(document, page, [&](int percent) { values << percent; }, test.upTo);
        EXPECT_TRUE(followed == quiet) << "the bytes differ from a save nobody follows";
        ASSERT_FALSE(values.isEmpty());
        EXPECT_EQ(values.first(), 0);
        EXPECT_EQ(values.last(), test.upTo);
        EXPECT_TRUE(strictlyIncreasing(values)) << listed(values).toStdString();
        // 12 small pictures and some 300 objects: the bar moves in many small steps (the page's
        // gradient picture is one large step of its own).
        EXPECT_GE(values.size(), 20) << listed(values).toStdString();
    }
}

// Pictures weigh by their pixels: a save of one large picture and a few objects spends most of
// its bar on the picture, and an unfollowed save of a document without a model is empty.
TEST(SaveProgress, APictureWeighsByItsPixels)
{
    const vxGraphics document = DocumentData::create(QSizeF(100.0, 80.0), 72.0);
    TreeDisposer disposer{{document}};
    const vxGraphics model = DocumentData::model(document);
    const vxGraphics small = LrSectionData::create(QStringLiteral("small"));
    LrSectionData::setSourcePict(small, PictData::create(numberedPicture(1, 16), 1.0, 1.0));
    const vxGraphics large = LrSectionData::create(QStringLiteral("large"));
    LrSectionData::setSourcePict(large, PictData::create(numberedPicture(2, 1024), 1.0, 1.0));
    for (const vxGraphics &section : {small, large}) {
        groupOf(model)->append(section);
        GraphicsBaseData::setParent(section, model);
    }
    EncodedImageCache::clear();
    QList<int> values;
    const QByteArray bytes =
        projectFileBytes(document, Qt::white, [&](int percent) { values << percent; });
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_GE(values.size(), 2);
    EXPECT_TRUE(strictlyIncreasing(values)) << listed(values).toStdString();
    // The step over the large picture's encoding is most of the tree's 90 %.
    int largestStep = 0;
    for (int i = 1; i < values.size(); ++i)
        largestStep = qMax(largestStep, values[i] - values[i - 1]);
    EXPECT_GE(largestStep, 70) << listed(values).toStdString();
    EXPECT_EQ(values.last(), 100);
}

// The handler reports the save of a large project to the window in many steps under one text;
// the file holds the bytes a save nobody follows writes.
TEST(SaveProgress, TheHandlerReportsEachStepOfTheSaveUnderTheFilesName)
{
    HandlerFixture f;
    f.install(largeDocument(6, 6));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.kvrx"));
    QSignalSpy progress(f.handler.get(), &vProjectHandler::workProgress);
    QSignalSpy finished(f.handler.get(), &vProjectHandler::workFinished);
    EncodedImageCache::clear();
    ASSERT_TRUE(f.handler->writeProjectFile(path));

    QList<int> values;
    for (const QList<QVariant> &report : qAsConst(progress)) {
        EXPECT_EQ(report.at(0).toString(), QStringLiteral("Saving large.kvrx"));
        values << report.at(1).toInt();
    }
    EXPECT_GE(values.size(), 20) << listed(values).toStdString();
    EXPECT_EQ(values.first(), 0);
    EXPECT_EQ(values.last(), 100);
    EXPECT_TRUE(strictlyIncreasing(values)) << listed(values).toStdString();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(fileBytes(path) == projectFileBytes(f.canvas->document(), QColor("#123456")));
}
