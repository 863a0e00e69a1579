/*
 * Checks the helpers that give objects ids, send requests through the hub, draw thumbnails and
 * pick a default template angle. New ids come from a running counter, so the tests compare ids
 * with each other rather than with fixed numbers. An id of 0 stands for no object.
 */
#include "BridgeFixture.h"

#include "model/PictData.h"
#include "qmlbridge/ObjectRegistry.h"
#include "strokes/PropertyIds.h"

#include <QSignalSpy>

using namespace bridgetest;

namespace {

TEST(ObjectRegistry, RegisteringKeepsOneEntryAndTheObjectsOwnId)
{
    const vxGraphics a = makeTemplate();
    const quint32 id = registerObject(a);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(registerObject(a), id);
    EXPECT_EQ(objectById(id), a);

    const vxGraphics numbered = makeTemplate();
    const quint32 own = numbered->ensureObjectId();
    // The probe draws the next number just before the registration. If registering drew one too,
    // the last object would get next + 2.
    const vxGraphics probe = makeTemplate();
    const quint32 next = probe->ensureObjectId();
    EXPECT_EQ(registerObject(numbered), own);
    // Registering an object that has an id takes nothing from the counter.
    EXPECT_EQ(makeTemplate()->ensureObjectId(), next + 1);

    EXPECT_EQ(registerObject(vxGraphics()), 0u);
    EXPECT_FALSE(objectById(0));
    // A lookup never adds an entry.
    EXPECT_FALSE(objectById(0xfffffff0u));
    EXPECT_FALSE(objectById(0xfffffff0u));
}

// No event loop runs between the calls and the counts, so a queued request would count as 0.
TEST(ObjectRegistry, HubRequestsGoOutAtOnce)
{
    vEnvironment *hub = vEnvironment::instance();
    QSignalSpy render(hub, &vEnvironment::startRender);
    QSignalSpy remove(hub, &vEnvironment::removeSelected);
    QSignalSpy select(hub, &vEnvironment::setSelectedRequest);
    requestStartRender();
    requestRemoveSelected();
    const vxGraphics object = makeTemplate();
    emitSetSelectedRequest(object, true, false);
    EXPECT_EQ(render.count(), 1);
    EXPECT_EQ(remove.count(), 1);
    ASSERT_EQ(select.count(), 1);
    EXPECT_EQ(select.at(0).at(0).value<vxGraphics>(), object);
    EXPECT_TRUE(select.at(0).at(1).toBool());
    EXPECT_FALSE(select.at(0).at(2).toBool());
}

TEST(ObjectRegistry, ThumbnailMapsTheGrownBoundsFromTheTopLeft)
{
    QImage red(100, 50, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const vxGraphics picture = PictData::create(red, 1.0, 1.0);
    const QImage thumb = renderThumbnail(picture, QSize(64, 64));
    ASSERT_EQ(thumb.size(), QSize(64, 64));
    // Scale 64 / 104: the 2-unit margin is about one pixel, the picture ends near y 32.
    EXPECT_EQ(qAlpha(thumb.pixel(0, 0)), 0);
    // Centred in the square, the picture would begin near y 17 and this pixel would be
    // transparent.
    EXPECT_EQ(thumb.pixelColor(30, 15).red(), 255);
    EXPECT_EQ(qAlpha(thumb.pixel(30, 50)), 0);
    EXPECT_TRUE(renderThumbnail(picture, QSize(0, 10)).isNull());
}

struct AngleCase
{
    QList<double> angles;
    int expected;
};

// Angles are cut to whole degrees toward zero before comparing: 44.9 counts as 44 and leaves 45
// free, while -45.7 counts as -45 and moves the answer on to 15. With all eight candidates used,
// the first is returned again.
TEST(ObjectRegistry, DefaultAngleIsTheFirstUnusedCandidate)
{
    const AngleCase cases[] = {
        {{}, 45},
        {{45, 15}, -45},
        {{45, -45, 15, -15, 35, -35, 0, 90}, 45},
        {{44.9}, 45},
        {{45, -45.7}, 15},
        {{45, 45}, -45},
        {{std::numeric_limits<double>::quiet_NaN(), 1e300}, 45},
    };
    for (const AngleCase &c : cases) {
        vxGraphics group = FreeMeshData::create();
        for (double angle : c.angles) {
            vxGraphics templ = makeTemplate();
            StrokesTemplateData::fromHandle(templ)->setDoubleProperty(PropertyIds::Angle, angle);
            // NaN is not equal to itself, so the read-back check would fail for it.
            if (std::isfinite(angle)) {
                ASSERT_EQ(templ->doubleProperty(PropertyIds::Angle, 0.0), angle);
            }
            add(group, templ);
        }
        EXPECT_EQ(defaultTemplateAngle(group), c.expected) << c.angles.size();
        dispose(group);
    }
    EXPECT_EQ(defaultTemplateAngle(vxGraphics()), 45);
}

} // namespace
