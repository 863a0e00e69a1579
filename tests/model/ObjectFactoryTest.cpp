/*
 * Checks the lookup functions around class ids: names and captions, the making of objects, and the
 * tests for class families. Each test runs a table of ids against expected answers, including ids
 * that are not known. Naming and making are separate abilities: an id can have a name and still
 * yield a null handle. The family tests use a small stub in place of the factory, because they
 * depend only on the reported class id.
 */
#include "model/ClassIds.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"

#include <gtest/gtest.h>

TEST(ObjectFactory, NamesAndCaptions)
{
    struct Case {
        quint32 code;
        const char *name;
        const char *caption;
    };
    // Name and caption are looked up separately: Component has a name but no caption, and Document
    // has an id constant but neither. An id without an entry gives "undefined", not an empty
    // string.
    const Case cases[] = {
        {ClassIds::Group, "GraphGroup", "Group"},
        {ClassIds::Pict, "Pict", "Picture"},
        {ClassIds::BigPict, "BigPict", "Picture"},
        {ClassIds::MaskedLayer, "MaskedLayer", "Layer"},
        {ClassIds::OrvexProject, "OrvexProject", "Project"},
        {ClassIds::Project, "Project", "Project"},
        {ClassIds::OutlinesTemplate, "AutoWareFrameTemp", "Outlines"},
        {ClassIds::FreeCurveTemplate, "FreeCurveStrokesTmpl", "Drawings"},
        {ClassIds::FreeMesh, "FreeMesh", "Form"},
        {ClassIds::Component, "Component", "undefined"},
        {ClassIds::Document, "undefined", "undefined"},
        {0, "undefined", "undefined"},
        {0x01001100, "undefined", "undefined"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(typeName(c.code), QString::fromLatin1(c.name)) << std::hex << c.code;
        EXPECT_EQ(defaultCaption(c.code), QString::fromLatin1(c.caption)) << std::hex << c.code;
    }
    // A null handle is allowed and gets the same answer as an unknown id.
    EXPECT_EQ(typeNameOf(vxGraphics()), "undefined");
}

TEST(ObjectFactory, MakesKnownClassesAndAsksThePluginsOtherwise)
{
    struct Case {
        quint32 code;
        quint32 madeClass; // 0: null handle
    };
    const Case cases[] = {
        {ClassIds::Group, ClassIds::Group},
        {ClassIds::Background, ClassIds::Background},
        {ClassIds::Pict, ClassIds::Pict},
        {ClassIds::BigPict, ClassIds::BigPict},
        {ClassIds::OrvexProject, ClassIds::OrvexProject},
        {ClassIds::OrvexLayer, ClassIds::OrvexLayer},
        // A hidden-image layer saved in a project must come back when the project is opened.
        {ClassIds::HiddenLayer, ClassIds::HiddenLayer},
        {ClassIds::MaskedLayer, 0},
        {ClassIds::Component, 0},
        {0x12345678, 0},
    };
    for (const Case &c : cases) {
        const vxGraphics object = createGraphicsObject(c.code);
        // A null handle counts as class 0, so one comparison covers both outcomes. MaskedLayer,
        // which has a name, is expected to give null here.
        EXPECT_EQ(object ? object->classId() : 0u, c.madeClass) << std::hex << c.code;
        if (object) {
            // The factory leaves the caption empty; the default caption has to be asked for
            // separately.
            EXPECT_TRUE(object->caption.isEmpty());
        }
    }
}

TEST(ObjectFactory, FamilyTests)
{
    // Reports whichever class id it is given, so the family tests can run on ids without needing
    // the real classes.
    struct Stub : GraphicsBaseData {
        explicit Stub(quint32 c) : code(c) {}
        quint32 classId() const override { return code; }
        quint32 code;
    };
    struct Case {
        quint32 code;
        bool section, templ, strokes, mesh;
    };
    // The families may overlap: FreeMesh is both a strokes group and a mesh, while StrokesGroup is
    // only the former. WorkingLayer belongs to none of the four, so being a layer does not make it
    // a section.
    const Case cases[] = {
        {ClassIds::SectionLayer, true, false, false, false},
        {ClassIds::WorkingLayer, false, false, false, false},
        {ClassIds::LinearTemplate, false, true, false, false},
        {ClassIds::StrokesGroup, false, false, true, false},
        {ClassIds::FreeMesh, false, false, true, true},
    };
    for (const Case &c : cases) {
        // The handle takes over the new stub, so no explicit delete is needed.
        const vxGraphics o(new Stub(c.code));
        EXPECT_EQ(isSection(o), c.section);
        EXPECT_EQ(isTemplate(o), c.templ);
        EXPECT_EQ(isStrokesGroup(o), c.strokes);
        EXPECT_EQ(isFreeMesh(o), c.mesh);
    }
    // A null handle must answer false instead of being dereferenced.
    EXPECT_FALSE(isSection(vxGraphics()));
}
