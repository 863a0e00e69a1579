/*
 * Changes the kind of selected templates through the provider's TemplateType property and checks
 * what follows. The fixture builds two meshes of two templates each and selects the second
 * template of both, which the provider then lists under one shared code. Setting the property
 * should store an undo entry first, swap each template at its index, announce the changes and move
 * the selection to the new objects. UndoSnapshot plays the canvas's part by keeping the meshes'
 * XML when the entry is pushed, so the test can restore them. The second test sends values that
 * must replace nothing.
 */
#include "BridgeFixture.h"
#include "HubRecorder.h"

#include "model/XmlIoContext.h"
#include "qmlbridge/ModelItem.h"
#include "qmlbridge/vDataProvider.h"
#include "qmlbridge/vDataServer.h"

#include <QDomDocument>
#include <QSignalSpy>

using namespace bridgetest;

namespace {

constexpr quint32 sigmoidKind = 0x01001102u;

// Stands in for a second built-in kind until the other kinds exist: the factory makes it for the
// sigmoid code.
class SecondKind : public StrokesTemplateData
{
public:
    quint32 classId() const override { return sigmoidKind; }
    GraphicsData *newInstance() const override { return new SecondKind; }
};

// What the canvas's undo command keeps: the XML of each listed group as the entry is pushed.
struct UndoSnapshot : QObject
{
    UndoSnapshot()
    {
        // The signal is delivered directly within the emitting call, so the XML is written before
        // the templates are swapped. Titles accumulate, but groups and xml are replaced on each
        // push, so undo() restores only the latest entry.
        connect(vEnvironment::instance(), &vEnvironment::storeUndoData, this,
                [this](QString text, int, QList<TGraphicsBase> objects) {
                    titles << text;
                    groups = objects;
                    xml.clear();
                    for (const vxGraphics &g : objects) {
                        QDomDocument doc;
                        QDomElement element = doc.createElement(QStringLiteral("group"));
                        XmlIoContext context;
                        g->writeXml(element, doc, &context);
                        doc.appendChild(element);
                        xml << doc.toString();
                    }
                });
    }
    void undo()
    {
        // Entry i of xml belongs to entry i of groups. Reading into the mesh rather than into the
        // template is what brings back a child of the earlier kind.
        for (int i = 0; i < groups.size(); ++i) {
            QDomDocument doc;
            doc.setContent(xml.at(i));
            XmlIoContext context;
            groups.at(i)->readXml(doc.documentElement(), &context);
        }
    }
    QStringList titles;
    QList<TGraphicsBase> groups;
    QStringList xml;
};

class TemplateKindChange : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Done before the first test, because the factory must know the code when a kind change
        // asks for an object of it.
        registerGraphicsCreator(sigmoidKind, &makeGraphicsObject<SecondKind>);
    }

    void SetUp() override
    {
        root = makeSection();
        for (int i = 0; i < 2; ++i) {
            meshes[i] = makeMesh(0);
            add(meshes[i], makeTemplate()); // a neighbour before the changed template
            add(meshes[i], makeTemplate());
            add(root, meshes[i]);
            StrokesTemplateData *t = changed(i);
            // Colour, width, multiplier and caption get recognisable values, so the test can tell
            // what the replacement takes over from the old template.
            t->color_mode = 2;
            t->color = 0xff336699u;
            t->base_width = 0.3;
            t->multiplier = 1.5;
            t->caption = QStringLiteral("mine");
            StrokesTemplateData::fromHandle(child(meshes[i], 0))
                ->setDoubleProperty(0x11000002, 10.0);
        }
        install(&canvas, makeDocument(root));
        // The order matters: the document must be installed before its templates are picked, and
        // the provider's codes are looked up only after the selection exists.
        canvas.pick({child(meshes[0], 1), child(meshes[1], 1)});
        provider = server.getDataProvider(7);
        ASSERT_EQ(provider->getControlId(), vDataProvider::PropertiesControl);
        code = codeOf(child(meshes[0], 1));
    }
    void TearDown() override { dispose(root); }

    StrokesTemplateData *changed(int mesh) const
    {
        return StrokesTemplateData::fromHandle(child(meshes[mesh], 1));
    }
    // Searches the provider's codes for the one whose objects include templ. The result is an
    // invalid QVariant when no code holds it, so callers check isValid() before relying on it.
    QVariant codeOf(const vxGraphics &templ) const
    {
        for (qint64 c : provider->codes()) {
            if (provider->objectsOf(c).contains(templ))
                return QVariant(c);
        }
        return QVariant();
    }

    FakeCanvas canvas;
    vDataServer server;
    vDataProvider *provider = nullptr;
    vxGraphics root;
    vxGraphics meshes[2];
    QVariant code;
};

TEST_F(TemplateKindChange, ReplacesInPlaceAsOneUndoEntry)
{
    ASSERT_TRUE(code.isValid());
    // Both picked templates sit under one code, so a single setVariantValue call has to change
    // them both.
    ASSERT_EQ(provider->objectsOf(code.toLongLong()).size(), 2);
    // Keeps handles to the replaced templates so the selection can be checked for their absence
    // afterwards.
    const vxGraphics olds[] = {child(meshes[0], 1), child(meshes[1], 1)};
    // The recorders are created after SetUp, so the signals from installing and picking are not in
    // their lists.
    HubRecorder hub;
    UndoSnapshot undo;
    QSignalSpy templatesChanged(provider, &vDataProvider::templatesChanged);
    provider->setVariantValue(code, vDataProvider::TemplateType, QVariant(uint(sigmoidKind)));

    EXPECT_EQ(undo.titles, QStringList{QStringLiteral("change template")});
    // The comparison depends on order: the second mesh comes first, the reverse of the order in
    // which the templates were picked.
    EXPECT_EQ(undo.groups, (QList<vxGraphics>{meshes[1], meshes[0]}));
    // One undo entry precedes any change, then comes one changedTemplate for each of the two
    // templates and a single itemsAdded for both.
    EXPECT_EQ(hub.names,
              (QStringList{QStringLiteral("storeUndoData"), QStringLiteral("changedTemplate"),
                           QStringLiteral("changedTemplate"), QStringLiteral("itemsAdded")}));
    EXPECT_EQ(templatesChanged.count(), 1);
    for (int i = 0; i < 2; ++i) {
        // Fetched again at index 1, because the old handle would still refer to the template that
        // was replaced.
        const vxGraphics made = child(meshes[i], 1);
        ASSERT_EQ(made->classId(), sigmoidKind) << i;
        StrokesTemplateData *t = changed(i);
        EXPECT_EQ(t->strokeColor(), 0xff336699u);
        EXPECT_DOUBLE_EQ(t->base_width, 0.3);
        EXPECT_DOUBLE_EQ(t->multiplier, 1.5);
        // The caption "mine" is not carried over, unlike the colour, width and multiplier.
        EXPECT_TRUE(made->caption.isEmpty());
        EXPECT_TRUE(GraphicsData::isSelected(made));
        EXPECT_EQ(child(meshes[i], 0)->classId(), linearKind);
        // The row and the canvas selection follow the new template.
        EXPECT_EQ(server.itemById(made->objectId())->object(), made);
        EXPECT_TRUE(groupOf(canvas.selection)->contains(made));
        EXPECT_FALSE(groupOf(canvas.selection)->contains(olds[i]));
    }
    // The canvas's announcement of the new selection refilled the providers: the new templates
    // sit under their own code.
    const QVariant newCode = codeOf(child(meshes[0], 1));
    ASSERT_TRUE(newCode.isValid());
    EXPECT_EQ(provider->getVariantValue(newCode, vDataProvider::TemplateType).toUInt(),
              sigmoidKind);
    EXPECT_EQ(provider->getPropertiesCount(newCode), 0); // the new kind's parameter ids

    // The stored XML predates the change, so the linear kind returns together with the caption
    // that the replacement had dropped.
    undo.undo();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(child(meshes[i], 1)->classId(), linearKind) << i;
        EXPECT_EQ(child(meshes[i], 1)->caption, QStringLiteral("mine"));
    }
}

TEST_F(TemplateKindChange, ChangeThatReplacesNothingLeavesNoEntry)
{
    HubRecorder hub;
    UndoSnapshot undo;
    const vxGraphics before = child(meshes[0], 1);
    // Four requests that must change nothing: the kind the templates already have, a code the
    // provider does not list, a kind number other than the one registered here, and a text that is
    // not a number.
    provider->setVariantValue(code, vDataProvider::TemplateType, QVariant(uint(linearKind)));
    provider->setVariantValue(QVariant(qint64(-77)), vDataProvider::TemplateType,
                              QVariant(uint(sigmoidKind)));
    provider->setVariantValue(code, vDataProvider::TemplateType, QVariant(0x010011ffu));
    provider->setVariantValue(code, vDataProvider::TemplateType, QVariant(QStringLiteral("x")));
    EXPECT_TRUE(undo.titles.isEmpty());
    EXPECT_FALSE(hub.names.contains(QStringLiteral("changedTemplate")));
    // Compares with the handle taken beforehand, so a swap for an equal template of the same kind
    // would be noticed too.
    EXPECT_EQ(child(meshes[0], 1), before);
    EXPECT_EQ(provider->objectsOf(code.toLongLong()).size(), 2);
}

} // namespace
