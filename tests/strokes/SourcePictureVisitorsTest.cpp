/*
 * Sends picture visitors through small object trees with accept and checks which pictures stay
 * linked and which objects are marked for redrawing. Each test starts from fresh, fully pictured
 * objects with clean masks, so a missing picture or a raised flag can only come from the visitor.
 * Sections, groups and templates are checked separately because each visitor stops at a different
 * level.
 */
#include "strokes/SourcePictureVisitors.h"
#include "meshes/FreeMeshData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <gtest/gtest.h>

// The walks that detach or replace the pictures strokes objects sample, over small trees of
// sections, strokes groups, free meshes and templates made here.

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace SourcePictureVisitorsTestFile {

namespace {

// The link ids a template's pictures are stored under. pictured fills the same list that
// passPictureCount counts, so a count is 4 when nothing was removed and 0 when everything was.
const quint32 passPictures[] = {PropertyIds::ContinuityPict, PropertyIds::BasreliefPict,
                                PropertyIds::ThicknessPict, PropertyIds::DashesPict};

vxGraphics picture()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return PictData::create(image, 1, 1);
}

vxGraphics linked(const vxGraphics &object, quint32 id)
{
    // Starts empty, so an id with no link gives a handle that tests false, which passPictureCount
    // relies on.
    vxGraphics out;
    object->link(id, out);
    return out;
}

StrokesGroupData *strokesGroup(const vxGraphics &object)
{
    return StrokesGroupData::fromHandle(object);
}

// A strokes group (or free mesh) with its own picture and one template holding all four pass
// pictures.
vxGraphics pictured(const vxGraphics &group)
{
    strokesGroup(group)->setSourcePicture(picture());
    const vxGraphics t = LinearStrokesTemplateData::create();
    for (quint32 id : passPictures)
        t->setLink(id, picture());
    strokesGroup(group)->appendChild(t);
    // Reset last, after the picture and the template are in place, so that a dirty mask seen later
    // was not left over from this setup.
    strokesGroup(group)->maskDirty = false;
    return group;
}

// Valid for groups made by pictured, whose single template is the first child.
vxGraphics firstTemplate(const vxGraphics &group)
{
    return strokesGroup(group)->childAt(0);
}

int passPictureCount(const vxGraphics &t)
{
    int count = 0;
    for (quint32 id : passPictures)
        count += linked(t, id) ? 1 : 0;
    return count;
}

// The outer section holds the plain group and the inner section, and the inner section holds the
// mesh. Reaching the mesh therefore takes a walk through two sections. The member initialisers run
// before the constructor body, so both groups already have their pictures when they are attached.
struct Tree
{
    Tree()
    {
        LrSectionData::setSourcePict(outer, picture());
        LrSectionData::setSourcePict(inner, picture());
        outer.as<GraphicsGroupData>()->appendChild(plain);
        outer.as<GraphicsGroupData>()->appendChild(inner);
        inner.as<GraphicsGroupData>()->appendChild(mesh);
    }
    ~Tree() { outer->dispose(); }

    vxGraphics outer = LrSectionData::create();
    vxGraphics inner = LrSectionData::create();
    vxGraphics plain = pictured(StrokesGroupData::create());
    vxGraphics mesh = pictured(FreeMeshData::create(QRectF(0, 0, 40, 30)));
};

TEST(SourcePictureVisitorsTest, ClearSourceImagesKeepsPlainGroupPicture)
{
    Tree tree;
    ClearSourceImages clear;
    tree.outer->accept(&clear);

    // The plain group and the mesh lose the same template pictures but differ in their own: the
    // group keeps its picture and a clean mask, the mesh loses its picture and gets a dirty one.
    EXPECT_TRUE(strokesGroup(tree.plain)->ownSourcePicture());
    EXPECT_FALSE(strokesGroup(tree.plain)->maskDirty);
    EXPECT_EQ(passPictureCount(firstTemplate(tree.plain)), 0);

    EXPECT_FALSE(strokesGroup(tree.mesh)->ownSourcePicture());
    EXPECT_TRUE(strokesGroup(tree.mesh)->maskDirty);
    EXPECT_EQ(passPictureCount(firstTemplate(tree.mesh)), 0);

    // Sections keep theirs: only the strokes objects' pictures are cleared.
    EXPECT_TRUE(tree.inner.as<LrSectionData>()->ownSourcePict());
    EXPECT_FALSE(clear.skipChildren);
}

TEST(SourcePictureVisitorsTest, NeedRenderAllReachesNestedGroupsButNoTemplate)
{
    Tree tree;
    auto *meshTemplate = StrokesTemplateData::fromHandle(firstTemplate(tree.mesh));
    // Lowered by hand so that finding it raised afterwards proves the template was reached through
    // its group.
    meshTemplate->baseDirty = false;
    NeedRenderAll needRender;
    tree.outer->accept(&needRender);

    for (const vxGraphics &group : {tree.plain, tree.mesh}) {
        EXPECT_FALSE(strokesGroup(group)->ownSourcePicture());
        EXPECT_TRUE(strokesGroup(group)->maskDirty);
        // The templates were regenerated through the group, their own pictures untouched.
        EXPECT_EQ(passPictureCount(firstTemplate(group)), 4);
    }
    EXPECT_TRUE(meshTemplate->baseDirty);
    EXPECT_TRUE(tree.inner.as<LrSectionData>()->ownSourcePict());
    EXPECT_FALSE(needRender.skipChildren);
}

TEST(SourcePictureVisitorsTest, SourceImageCleanerClearsSectionsAndGroups)
{
    Tree tree;
    SourceImageCleaner cleaner;
    tree.outer->accept(&cleaner);

    EXPECT_FALSE(tree.outer.as<LrSectionData>()->ownSourcePict());
    EXPECT_FALSE(tree.inner.as<LrSectionData>()->ownSourcePict());
    for (const vxGraphics &group : {tree.plain, tree.mesh}) {
        EXPECT_FALSE(strokesGroup(group)->ownSourcePicture());
        EXPECT_TRUE(strokesGroup(group)->maskDirty);
        EXPECT_EQ(passPictureCount(firstTemplate(group)), 4);
    }

    // A single arriving strokes group.
    const vxGraphics alone = pictured(StrokesGroupData::create());
    // The same cleaner is used again on a group without a parent, so it must work from any root
    // and keep nothing from the first walk.
    alone->accept(&cleaner);
    EXPECT_FALSE(strokesGroup(alone)->ownSourcePicture());
    alone->dispose();
}

TEST(SourcePictureVisitorsTest, PinMaskSetterMovesAndGivesPicture)
{
    Tree tree;
    // Switched off first, so that joined_mask being true at the end is the setter's doing. The
    // bounds are also read before the visit, as the visit moves the mesh.
    strokesGroup(tree.mesh)->setJoinedMask(false);
    const QRectF before = strokesGroup(tree.mesh)->boundingRect();
    const vxGraphics pin = PictData::create(QImage(1, 1, QImage::Format_ARGB32), 2, 2);
    PinMaskSetter setter(pin, QPointF(-10, -5));
    tree.mesh->accept(&setter);

    // Compares handles: the mesh must hold the very picture passed in, not another one that looks
    // the same.
    EXPECT_EQ(strokesGroup(tree.mesh)->ownSourcePicture(), pin);
    EXPECT_TRUE(strokesGroup(tree.mesh)->joined_mask);
    EXPECT_TRUE(strokesGroup(tree.mesh)->maskDirty);
    EXPECT_EQ(strokesGroup(tree.mesh)->boundingRect(), before.translated(-10, -5));
    EXPECT_EQ(passPictureCount(firstTemplate(tree.mesh)), 4);

    // Objects that are not strokes groups are left alone.
    PinMaskSetter other(pin, QPointF(3, 3));
    const vxGraphics section = LrSectionData::create();
    section->accept(&other);
    EXPECT_FALSE(section.as<LrSectionData>()->ownSourcePict());
    section->dispose();
}

} // namespace

} // namespace SourcePictureVisitorsTestFile
