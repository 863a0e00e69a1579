/*
 * Checks how the data provider files templates under numeric codes, reads their values and passes
 * edits on. Most tests build a Filled tree, put its templates into an ObjectsByCode and hand that
 * to setControls; later calls then name a code rather than an object. Within a code the object
 * inserted last comes first, and the getters read that one. Edits of document templates are
 * expected as requests recorded by HubRecorder, while default strokes and some flags are written
 * at once. The settings store and the hub are shared by the tests, so stored bounds, recorded
 * names and pending flags are reset where they matter.
 */
#include "BridgeFixture.h"
#include "HubRecorder.h"

#include "qmlbridge/vDataProvider.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace bridgetest;

namespace {

using Provider = vDataProvider;

// Codes cross the provider's interface as variants; wrapping a qint64 gives each test the same
// stored type.
QVariant code(qint64 value)
{
    return QVariant(value);
}

// Document templates in one strokes group inside a section, filed under the given codes.
struct Filled
{
    // Only builds the tree. Each test files the templates itself, since the order of insertion
    // decides which one comes first under a code.
    explicit Filled(int templates)
    {
        section = makeSection();
        mesh = makeMesh(templates);
        add(section, mesh);
    }
    ~Filled() { dispose(section); }
    vxGraphics templ(int i) const { return child(mesh, i); }
    vxGraphics section;
    vxGraphics mesh;
};

class DataProvider : public ::testing::Test
{
protected:
    // Bounds written by one test would otherwise be read by the next, as the provider looks into
    // the same store.
    void TearDown() override { QSettings(QStringLiteral("tessarin_config"), QString()).clear(); }
};

// Three templates under two codes give two controls: -5 at index 0 and 900 at index 1, whatever
// the order of insertion. Indexes past either end give an invalid variant.
TEST_F(DataProvider, RefillListsCodesInAscendingOrderAndSelectsTheFirst)
{
    Filled doc(3);
    Provider provider(Provider::ThicknessControl);
    QSignalSpy data(&provider, &Provider::dataChanged);
    QSignalSpy selected(&provider, &Provider::propertiesControlSelected);
    Provider::ObjectsByCode objects;
    objects.insert(900, doc.templ(0));
    objects.insert(-5, doc.templ(1));
    objects.insert(900, doc.templ(2));
    provider.setControls(objects);
    EXPECT_EQ(provider.getControlsCount(), 2);
    EXPECT_EQ(provider.controlCodeAt(0).toLongLong(), -5);
    EXPECT_EQ(provider.controlCodeAt(1).toLongLong(), 900);
    EXPECT_FALSE(provider.controlCodeAt(2).isValid());
    EXPECT_FALSE(provider.controlCodeAt(-1).isValid());
    EXPECT_EQ(data.count(), 1);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toLongLong(), -5);
    // The template filed last is the code's first object.
    EXPECT_EQ(provider.getObjectId(code(900)), int(doc.templ(2)->objectId()));
    // An unknown code gives id 0, not an error.
    EXPECT_EQ(provider.getObjectId(code(1)), 0);

    // Emptying the list still announces new data, but with no first code left nothing is announced
    // as selected, so that count stays at 1.
    provider.setControls({});
    EXPECT_EQ(provider.getControlsCount(), 0);
    EXPECT_EQ(data.count(), 2);
    EXPECT_EQ(selected.count(), 1);
}

// A provider made without a control type has a title of its own and an empty page state, so a
// panel can ask before it is set up.
TEST_F(DataProvider, PagesTitlesAndParameterIds)
{
    Provider none;
    EXPECT_EQ(none.getTitle(), QStringLiteral("undefined"));
    EXPECT_EQ(none.getPageState(), QString());
    Provider mask(Provider::MaskControl);
    EXPECT_EQ(mask.getTitle(), QStringLiteral("MASK"));

    Filled doc(1);
    Provider params(Provider::PropertiesControl);
    Provider::ObjectsByCode objects;
    // The same template may stand under many codes; eleven are used so that a page size of 5
    // leaves a last page of one.
    for (int i = 0; i < 11; ++i)
        objects.insert(i, doc.templ(0));
    params.setControls(objects);
    QSignalSpy pageSize(&params, &Provider::pageSizeChanged);
    // Pages are rounded up: 11 controls at 5 a page make 5 + 5 + 1, so 3 pages. A size of 0 or
    // below gives no pages instead of a division by zero.
    struct
    {
        int size;
        int pages;
    } cases[] = {{5, 3}, {11, 1}, {1, 11}, {0, 0}, {-3, 0}};
    for (const auto &c : cases) {
        params.setPageSize(c.size);
        EXPECT_EQ(params.getPagesCount(), c.pages) << c.size;
    }
    // Five calls in the loop and this repeat of -3 make the six signals.
    params.setPageSize(-3);
    EXPECT_EQ(pageSize.count(), 6); // also when unchanged

    // The order is the one the panel shows, not the numeric one: 0x11000002 comes before
    // 0x11000001. Indexes 4 and -1 fall outside the list and give 0.
    const QList<uint> linear{0x11000002, 0x11000001, 0x11000004, 0x11000003};
    ASSERT_EQ(params.getPropertiesCount(code(3)), linear.size());
    for (int i = 0; i < linear.size(); ++i)
        EXPECT_EQ(params.getPropertyId(code(3), i), linear.at(i)) << i;
    EXPECT_EQ(params.getPropertyId(code(3), 4), 0u);
    EXPECT_EQ(params.getPropertyId(code(3), -1), 0u);
    EXPECT_EQ(params.getPropertiesCount(code(99)), 0);
}

TEST_F(DataProvider, BoundsComeFromTheSettingsAtEveryCall)
{
    Provider provider(Provider::ThicknessControl);
    // No controls are set, so the code matches nothing; the bounds have to come from the store
    // alone.
    const QVariant anyCode = code(12345);
    struct Bound
    {
        uint id;
        const char *key;
        double fallback;
    } bounds[] = {{Provider::IntervalMinValue, "intervalMin", 0.1},
                  {Provider::IntervalMaxValue, "intervalMax", 2.0},
                  {Provider::ThicknessMaxValue, "thicknessMax", 2.0},
                  {Provider::TerminalNodesMax, "termNodesMax", 5.0}};
    // A second handle on the store the provider reads. Each change is followed by sync, so that
    // the next getDoubleValue meets the new value.
    QSettings store(QStringLiteral("tessarin_config"), QString());
    for (const Bound &b : bounds) {
        store.remove(QLatin1String(b.key));
        store.sync();
        EXPECT_DOUBLE_EQ(provider.getDoubleValue(anyCode, b.id), b.fallback) << b.key;
        // Text that is no number reads as 0.0, while inf and nan parse as numbers but are useless
        // as bounds and give the default. For intervalMax, \"abc\" gives 0.0 and \"inf\" gives
        // 2.0.
        const struct
        {
            const char *stored;
            double read;
        } values[] = {{"3.5", 3.5}, {"abc", 0.0}, {"inf", b.fallback}, {"nan", b.fallback}};
        for (auto v : values) {
            // The terminal length's bound must leave its knob a span: none above 0 is the default.
            if (b.id == Provider::TerminalNodesMax && v.read <= 0.0)
                v.read = b.fallback;
            store.setValue(QLatin1String(b.key), QLatin1String(v.stored));
            store.sync();
            EXPECT_DOUBLE_EQ(provider.getDoubleValue(anyCode, b.id), v.read) << b.key << v.stored;
        }
    }
    // Zero and negative lengths are numbers, yet the terminal bound falls back to 5.0 for both.
    for (const char *stored : {"0", "-2"}) {
        store.setValue(QStringLiteral("termNodesMax"), QLatin1String(stored));
        store.sync();
        EXPECT_DOUBLE_EQ(provider.getDoubleValue(anyCode, Provider::TerminalNodesMax), 5.0)
            << stored;
    }
    store.remove(QStringLiteral("termNodesMax"));
    // The lower thickness bound is not taken from the store: with 4 stored it still reads 0.
    store.setValue(QStringLiteral("thicknessMin"), 4);
    EXPECT_EQ(provider.getDoubleValue(anyCode, Provider::ThicknessMinValue), 0.0);
}

TEST_F(DataProvider, GettersReadTheFirstTemplateOrItsGroup)
{
    Filled doc(2);
    // templ(1) is filed second below and therefore comes first under code 1, hence the name; the
    // read must give its 0.7 and not the other's 0.3.
    StrokesTemplateData *first = StrokesTemplateData::fromHandle(doc.templ(1));
    StrokesTemplateData *second = StrokesTemplateData::fromHandle(doc.templ(0));
    first->base_width = 0.7;
    second->base_width = 0.3;
    // Mask opacity and transparency live on the strokes group, so a read through a template's code
    // has to go up to the mesh.
    StrokesGroupData::fromHandle(doc.mesh)->transsparency = 40;
    StrokesGroupData::fromHandle(doc.mesh)->is_transparent = false;
    Provider provider(Provider::ThicknessControl);
    Provider::ObjectsByCode objects;
    objects.insert(1, doc.templ(0));
    objects.insert(1, doc.templ(1));
    provider.setControls(objects);

    EXPECT_DOUBLE_EQ(provider.getDoubleValue(code(1), Provider::BaseThickness), 0.7);
    EXPECT_EQ(provider.getIntValue(code(1), Provider::MaskOpacity), 40);
    EXPECT_FALSE(provider.getBoolValue(code(1), Provider::MaskIsTrnsparent));
    const QVariant kind = provider.getVariantValue(code(1), Provider::TemplateType);
    // The type is checked besides the value because a plain int of the same number would pass the
    // next line.
    EXPECT_EQ(kind.userType(), int(QMetaType::UInt));
    EXPECT_EQ(kind.toUInt(), uint(Provider::Linear));
    EXPECT_EQ(provider.getVariantValue(code(1), Provider::Color).value<QColor>(),
              QColor(Qt::black));
    EXPECT_TRUE(provider.getBoolValue(code(1), Provider::IsEnabled));

    // A code without objects touches nothing and gives the defaults.
    EXPECT_EQ(provider.getDoubleValue(code(2), Provider::BaseThickness), 0.0);
    EXPECT_EQ(provider.getIntValue(code(2), Provider::MaskOpacity), 0);
    EXPECT_FALSE(provider.getBoolValue(code(2), Provider::IsEnabled));
    // For lack of an object the answer is a plain int 0, not the unsigned kind given above.
    EXPECT_EQ(provider.getVariantValue(code(2), Provider::TemplateType), QVariant(0));
}

TEST_F(DataProvider, NumericEditsOfDocumentTemplatesLeaveAsOneRequest)
{
    HubRecorder hub;
    Filled doc(2);
    // The default strokes belong to the hub and not to the document, so edits of them have no
    // command behind them.
    const vxGraphics defaults = vEnvironment::instance()->defaultStrokes();
    ASSERT_TRUE(defaults);
    const vxGraphics defaultTemplate = child(defaults, 0);
    Provider provider(Provider::ThicknessControl);
    Provider::ObjectsByCode objects;
    // Code 1 holds only a default template, code 2 only document templates, and code 3 one of
    // each, to see an edit split between the two ways.
    objects.insert(1, defaultTemplate);
    objects.insert(2, doc.templ(0));
    objects.insert(2, doc.templ(1));
    objects.insert(3, defaultTemplate);
    objects.insert(3, doc.templ(0));
    provider.setControls(objects);

    // Written on the spot, with no request to the hub.
    provider.setDoubleValue(code(1), Provider::BaseThickness, 0.42);
    EXPECT_DOUBLE_EQ(defaultTemplate->doubleProperty(Provider::BaseThickness, 0), 0.42);
    EXPECT_EQ(hub.names, QStringList());

    // Both templates leave in a single request, last filed first. The recorder only notes it, so
    // the templates still hold their old width afterwards.
    provider.setDoubleValue(code(2), Provider::BaseThickness, 0.5);
    EXPECT_EQ(hub.names, QStringList{QStringLiteral("double")});
    EXPECT_EQ(hub.lastObjects, (QList<vxGraphics>{doc.templ(1), doc.templ(0)}));
    EXPECT_NE(doc.templ(0)->doubleProperty(Provider::BaseThickness, 0), 0.5); // the command writes

    hub.names.clear();
    // The mixed code is split: the default template has the 4 already, and the request names the
    // document template alone.
    provider.setIntValue(code(3), Provider::SmoothThickness, 4);
    EXPECT_EQ(defaultTemplate->intProperty(Provider::SmoothThickness, 0), 4);
    EXPECT_EQ(hub.names, QStringList{QStringLiteral("int")});
    EXPECT_EQ(hub.lastObjects, QList<vxGraphics>{doc.templ(0)});

    hub.names.clear();
    // This property also asks for a refresh of the interface, and that request goes out before the
    // edit.
    provider.setIntValue(code(2), Provider::ConvolutionType, 1);
    EXPECT_EQ(hub.names, (QStringList{QStringLiteral("updateUI"), QStringLiteral("int")}));

    hub.names.clear();
    // A code with no objects must not send an empty request.
    provider.setDoubleValue(code(9), Provider::BaseThickness, 1.0);
    provider.setIntValue(code(9), Provider::MaskOpacity, 1);
    EXPECT_EQ(hub.names, QStringList());
}

TEST_F(DataProvider, MaskEditsListTheGroupsOnceAndRenderEverything)
{
    HubRecorder hub;
    Filled doc(2);
    Provider provider(Provider::MaskControl);
    Provider::ObjectsByCode objects;
    objects.insert(1, doc.templ(0));
    objects.insert(1, doc.templ(1));
    provider.setControls(objects);
    // The flag belongs to the shared hub; lowering it first proves that the edit below raised it.
    vEnvironment::instance()->setRenderAllPending(false);

    // Both templates share one group, so the mesh is listed once, after the templates. The mask
    // and workspace notices follow the edit request.
    provider.setIntValue(code(1), Provider::MaskOpacity, 40);
    EXPECT_EQ(hub.names, (QStringList{QStringLiteral("int"), QStringLiteral("maskChanged"),
                                      QStringLiteral("updateWorkspace")}));
    EXPECT_EQ(hub.lastObjects, (QList<vxGraphics>{doc.templ(1), doc.templ(0), doc.mesh}));
    EXPECT_TRUE(vEnvironment::instance()->takeRenderAllPending());

    hub.names.clear();
    // Unlike the opacity, this flag is written straight to the group: no edit request is recorded,
    // only the two notices.
    provider.setBoolValue(code(1), Provider::MaskIsTrnsparent, false);
    EXPECT_FALSE(StrokesGroupData::fromHandle(doc.mesh)->is_transparent);
    EXPECT_EQ(hub.names,
              (QStringList{QStringLiteral("maskChanged"), QStringLiteral("updateWorkspace")}));
    EXPECT_TRUE(vEnvironment::instance()->takeRenderAllPending());
}

TEST_F(DataProvider, PreviewSelectionClearsOthersUnlessShiftAlone)
{
    HubRecorder hub;
    Filled doc(1);
    Provider provider(Provider::ColorControl);
    Provider::ObjectsByCode objects;
    objects.insert(1, doc.templ(0));
    provider.setControls(objects);

    // The key events need an exposed window to go to; through them Qt updates the modifiers it
    // reports for the application.
    QWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct
    {
        Qt::KeyboardModifiers held;
        bool clearsOthers;
    } cases[] = {{Qt::NoModifier, true},
                 {Qt::ShiftModifier, false},
                 {Qt::ShiftModifier | Qt::ControlModifier, true}};
    for (const auto &c : cases) {
        // The mark is taken off again for each case, because setting it to the value it already
        // has sends nothing.
        doc.templ(0)->setBoolProperty(Provider::SelectedPreview, false);
        if (c.held & Qt::ShiftModifier)
            QTest::keyPress(&window, Qt::Key_Shift, c.held);
        else if (c.held)
            QTest::keyPress(&window, Qt::Key_Control, c.held);
        // Guards the case itself: if the simulated keys did not register, the expectations below
        // would test the wrong modifiers.
        ASSERT_EQ(QGuiApplication::keyboardModifiers(), c.held);
        hub.names.clear();
        provider.setBoolValue(code(1), Provider::SelectedPreview, true);
        // The others are cleared before the workspace is redrawn. Shift with Control counts as no
        // Shift at all: only Shift alone keeps the other marks.
        QStringList expected{QStringLiteral("updateWorkspace")};
        if (c.clearsOthers)
            expected.prepend(QStringLiteral("unselectAllPreview"));
        EXPECT_EQ(hub.names, expected) << int(c.held);
        EXPECT_TRUE(provider.getBoolValue(code(1), Provider::SelectedPreview));
        // The release reports no modifiers, so the next case does not start with this one's keys
        // held.
        QTest::keyRelease(&window, Qt::Key_Shift, Qt::NoModifier);
    }
    hub.names.clear();
    // The template is marked already and no key is held, so a real change would have cleared the
    // others; a repeat sends neither signal.
    provider.setBoolValue(code(1), Provider::SelectedPreview, true);
    EXPECT_EQ(hub.names, QStringList());
}

// The three calls of an edit session give four hub signals in a fixed order, with the full render
// started last.
TEST_F(DataProvider, EditSessionAndStaleDockRefresh)
{
    HubRecorder hub;
    Provider provider(Provider::ColorControl);
    provider.editStarted();
    provider.editEnterPressed();
    provider.editFinished();
    EXPECT_EQ(hub.names,
              (QStringList{QStringLiteral("breakRender"), QStringLiteral("hotStartRender"),
                           QStringLiteral("editFinished"), QStringLiteral("startRender")}));

    QSignalSpy values(&provider, &Provider::valuesChanged);
    // Either hub signal alone makes the provider announce its values anew, so the two give a count
    // of 2.
    emit vEnvironment::instance()->commandExecuted();
    emit vEnvironment::instance()->modelChanged();
    EXPECT_EQ(values.count(), 2);
}

// templ(1) is filed last and so stands first under code 7. The replacement takes over that place
// and its preview mark, and templ(0) stays second.
TEST_F(DataProvider, SwapPutsTheNewTemplateFirstWithTheOldMark)
{
    Filled doc(2);
    Provider provider(Provider::ColorControl);
    Provider::ObjectsByCode objects;
    objects.insert(7, doc.templ(0));
    objects.insert(7, doc.templ(1));
    provider.setControls(objects);
    doc.templ(1)->setBoolProperty(Provider::SelectedPreview, true);
    const vxGraphics replacement = makeTemplate();
    QSignalSpy data(&provider, &Provider::dataChanged);
    EXPECT_TRUE(provider.swapTemplate(doc.templ(1), replacement));
    EXPECT_EQ(provider.objectsOf(7), (QList<vxGraphics>{replacement, doc.templ(0)}));
    EXPECT_TRUE(replacement->boolProperty(Provider::SelectedPreview, false));
    EXPECT_EQ(data.count(), 1);
    // A template filed under no code cannot be swapped: the answer is false and no data change is
    // announced.
    EXPECT_FALSE(provider.swapTemplate(makeTemplate(), replacement));
    EXPECT_EQ(data.count(), 1);
}

} // namespace
