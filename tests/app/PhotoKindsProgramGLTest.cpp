// The engraving of a photograph in the real program, as a user makes it: the picture on the
// command line opens the new-project wizard, Ok takes the preset the wizard shows as chosen, and
// the pass that follows covers the page with strokes that the canvas shows and the PNG export
// writes.

#include "tests/app/PhotoRoad.h"

#include <gtest/gtest.h>

namespace {

TEST(PhotoKindsProgram, WizardOkEngravesThePhotograph)
{
    const QString missing = PhotoRoad::missing();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    PhotoRoad road;
    ASSERT_TRUE(road.start()) << road.why.toStdString();
    road.keepPage(QStringLiteral("photo-wizard-ok.png"));
    const double shown = PhotoRoad::inkCoverage(road.grabPage());
    EXPECT_GT(shown, 0.05);
    EXPECT_LT(shown, 0.80);
    const QImage exported = road.exportPng(QStringLiteral("photo-wizard-ok-export.png"));
    ASSERT_FALSE(exported.isNull()) << road.why.toStdString();
    // The page at 150 dpi, give or take the rounding of its millimetres.
    EXPECT_NEAR(exported.width(), PhotoRoad::photographSize().width(), 12);
    const double written = PhotoRoad::inkCoverage(exported);
    EXPECT_GT(written, 0.05);
    EXPECT_LT(written, 0.80);
}

} // namespace

namespace {

struct KindCase
{
    PhotoRoad::Kind kind;
    const char *name;
};

// Kinds of the properties dock's tiles on the wizard's engraving, one after the other in one run
// of the program: Auto render draws each, and the canvas and the PNG export at 150 dpi show an
// engraving of the photograph, neither an empty nor a black page, unlike every other kind's.
// Then Undo and Redo, with Auto render on, draw the kind they bring back, and undoing every
// step gives the engraving the project opened with.
TEST(PhotoKindsProgram, KindsFromTheDockEngraveAndUndoRedoDrawWhatTheyBringBack)
{
    const QString missing = PhotoRoad::missing();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    PhotoRoad road;
    ASSERT_TRUE(road.start()) << road.why.toStdString();
    ASSERT_TRUE(road.selectForm()) << road.why.toStdString();
    const QPoint firstTile = road.ring;

    const KindCase kinds[] = {
        {PhotoRoad::Linear, "linear"},
        {PhotoRoad::Wave, "wave"},
        {PhotoRoad::Circles, "circles"},
    };
    QList<QImage> shownBefore;
    QList<QImage> writtenBefore;
    for (const KindCase &test : kinds) {
        SCOPED_TRACE(test.name);
        if (test.kind != PhotoRoad::Linear) {
            bool chosen = false;
            const bool rendered =
                road.renderAfter([&] { chosen = road.chooseKind(test.kind, firstTile); });
            ASSERT_TRUE(chosen) << "the tile was not ringed";
            if (!rendered)
                road.keepScreen(QStringLiteral("photo-kind-%1-failed.png").arg(test.name));
            ASSERT_TRUE(rendered) << "no pass drew the kind";
        }
        const QImage shown = road.grabPage();
        shown.save(PhotoRoad::artifact(QStringLiteral("photo-kind-%1.png").arg(test.name)));
        const double shownInk = PhotoRoad::inkCoverage(shown);
        EXPECT_GT(shownInk, 0.05);
        EXPECT_LT(shownInk, 0.80);
        const QImage written =
            road.exportPng(QStringLiteral("photo-kind-%1-export.png").arg(test.name));
        ASSERT_FALSE(written.isNull()) << road.why.toStdString();
        const double writtenInk = PhotoRoad::inkCoverage(written);
        EXPECT_GT(writtenInk, 0.05);
        EXPECT_LT(writtenInk, 0.80);
        for (const QImage &before : qAsConst(shownBefore))
            EXPECT_GT(PhotoRoad::inkDifference(shown, before), 0.02);
        for (const QImage &before : qAsConst(writtenBefore))
            EXPECT_GT(PhotoRoad::inkDifference(written, before), 0.02);
        shownBefore << shown;
        writtenBefore << written;
    }

    // Undo brings the kind before back and a pass draws it; Redo the last one again.
    const auto press = [&](const QString &keys) {
        return road.renderAfter([&] { road.program.keysTo(road.program.window, {keys}); });
    };
    // The canvas takes the pass's strokes in its next frames.
    const auto showsLike = [&](const QImage &expected) {
        return pollFor(
            [&] { return PhotoRoad::inkDifference(road.grabPage(), expected) < 0.02; }, 20000);
    };
    const int last = shownBefore.size() - 1;
    ASSERT_TRUE(press(QStringLiteral("ctrl+z"))) << "no pass after the undo";
    EXPECT_TRUE(showsLike(shownBefore.at(last - 1))) << "the undone kind is not drawn";
    ASSERT_TRUE(press(QStringLiteral("ctrl+shift+z"))) << "no pass after the redo";
    EXPECT_TRUE(showsLike(shownBefore.at(last))) << "the redone kind is not drawn";
    // Back to the project as the wizard made it: its strokes are drawn.
    for (int step = 0; step < last; ++step)
        ASSERT_TRUE(press(QStringLiteral("ctrl+z"))) << "no pass after undo " << step + 1;
    EXPECT_TRUE(showsLike(shownBefore.first())) << "the opened engraving is not drawn";
    road.keepPage(QStringLiteral("photo-kind-undone.png"));
    EXPECT_GT(PhotoRoad::inkCoverage(road.grabPage()), 0.05);
}

} // namespace
