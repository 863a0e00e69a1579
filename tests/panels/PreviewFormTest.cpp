// The Preview dock's panel on a shown canvas: the preview thread's picture fitted and centred,
// view areas added, cycled, renamed and removed, clicks that zoom the canvas, the blur slider,
// and areas from damaged files.

#include "tests/canvas/CanvasFixture.h"

#include "model/GeometryFunctions.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "panels/PreviewForm.h"
#include "strokes/PreviewProcessor.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGraphicsBlurEffect>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include <cmath>
#include <limits>

namespace {

// Drives the preview panel and its worker thread against a real canvas and document. PreviewPage
// builds a document with a source picture, installs it on the canvas and opens a PreviewForm bound
// to that canvas. Requests enter as signals of the vEnvironment singleton, the form's processor
// thread makes the picture, and tests that need it let the event loop run until it has arrived.
// View areas are kept in the document through DocumentData; the form's combo box, button, wheel
// and clicks work on that list.
const QRgb PanelColour = 0xFF434650u;

// A page of 100 x 50 mm at 72 dpi with a red source picture, shown on a canvas, and the panel
// beside it.
struct PreviewPage
{
    PreviewPage() : canvas(QSize(400, 300))
    {
        // 100 mm at 72 dpi is 100 / 25.4 * 72, about 283 units, and 50 mm is about 141; the areas
        // used in the tests are in these units.
        document = DocumentData::create(QSizeF(100, 50), 72);
        page = document.as<GraphicsBaseData>()->boundingRect();
        QImage red(int(page.width()), int(page.height()), QImage::Format_RGB32);
        // Red differs clearly from the panel colour, so a pixel tells the page from the ground
        // around it.
        red.fill(Qt::red);
        LrSectionData::setSourcePict(DocumentData::model(document),
                                     PictData::create(red, 1.0, 1.0));
        // Installed before the form is built, so the form finds a document from the start.
        canvas->setDocument(document);
        // Unscaled and shifted by 10, so the canvas also shows ground to the left of and above the
        // page, which a bookmark has to cut off.
        canvas->setViewTransform(QTransform(1, 0, 0, 1, 10, 10));
        form = std::make_unique<PreviewForm>(canvas.get());
        form->resize(300, 260);
        form->show();
        // Remembered instead of asserted, since ASSERT cannot be used in a constructor; tests that
        // depend on it check it first.
        exposed = QTest::qWaitForWindowExposed(form.get());
    }
    // The form goes while the canvas and the document, which its thread may be reading, still
    // exist.
    ~PreviewPage() { form.reset(); }

    // Requests a picture and polls for up to 20 seconds. qWait keeps the event loop running,
    // through which the thread's result reaches the form. Waiting for the thread to stop as well
    // keeps a further run from replacing the picture while a test measures it.
    bool waitForPicture()
    {
        emit vEnvironment::instance()->renderingFinished(true);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            QTest::qWait(20);
            if (!form->image().isNull() && !form->processor()->isRunning())
                return true;
        }
        return false;
    }
    // The grab is also saved as a test artifact, so a failed pixel check can be looked at.
    QImage grab(const QString &name) const
    {
        const QImage image = form->grab().toImage();
        image.save(testArtifactPath(QStringLiteral("panels"), name + QStringLiteral(".png")));
        return image;
    }
    // Where the viewport's point lies in the form's grab.
    QPoint inForm(const QPoint &p) const { return form->viewport()->mapTo(form.get(), p); }
    // Each signal adds one area taken from what the canvas shows at that moment.
    void addAreas(int n)
    {
        for (int i = 0; i < n; ++i)
            emit vEnvironment::instance()->bookmarkWorkspace();
    }
    // Writes straight into the document, past the form, and then has the form read the list again;
    // no check stands between a damaged value and the form.
    void setAreas(const QVector<ViewArea> &areas, int index)
    {
        DocumentData::setViewAreas(document, areas);
        DocumentData::setViewAreaIndex(document, index);
        form->_update_areas_list();
    }
    // A delta of 120 is one notch of a usual wheel; the sign gives the direction.
    void wheel(int delta)
    {
        QWidget *v = form->viewport();
        QWheelEvent event(QPointF(20, 20), v->mapToGlobal(QPoint(20, 20)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v, &event);
    }

    ShownCanvas canvas;
    vxGraphics document;
    QRectF page;
    std::unique_ptr<PreviewForm> form;
    bool exposed = false;
};

// Copies the numbers unchecked, so NaN and negative sizes reach the form as a damaged file would
// bring them.
ViewArea area(const QString &title, const QRectF &r)
{
    ViewArea a;
    a.title = title;
    a.x = r.x();
    a.y = r.y();
    a.width = r.width();
    a.height = r.height();
    return a;
}

} // namespace

TEST(PreviewForm, BeforeTheFirstPictureOnlyTheBackgroundShows)
{
    PreviewPage p;
    ASSERT_TRUE(p.exposed);
    EXPECT_EQ(p.form->viewport()->objectName(), QStringLiteral("viewport"));
    // isHidden asks about the button's own state, whereas isVisible would also depend on its
    // parents.
    EXPECT_TRUE(p.form->closeBookmark()->isHidden());
    const QImage shot = p.grab(QStringLiteral("preview_empty"));
    EXPECT_EQ(shot.pixel(p.inForm(p.form->viewport()->rect().center())), PanelColour);
    EXPECT_TRUE(p.form->drawnRect().isEmpty());
}

TEST(PreviewForm, ARenderShowsThePageFittedAndCentred)
{
    PreviewPage p;
    ASSERT_TRUE(p.waitForPicture());
    p.form->viewport()->repaint();
    const QImage shot = p.grab(QStringLiteral("preview_page"));
    // The picture is fitted into the viewport grown by 2 on each side, so its edges may fall just
    // outside the visible part.
    const QRectF target = QRectF(p.form->viewport()->rect()).adjusted(-2, -2, 2, 2);
    const QRectF fit = fitRect(QRectF(p.form->image().rect()), target);
    const QRect drawn = p.form->drawnRect();
    // The drawn rectangle has whole numbers and the fit has fractions, hence the tolerance of one.
    EXPECT_NEAR(drawn.width(), fit.width(), 1);
    EXPECT_NEAR(drawn.center().x(), target.center().x(), 1);
    EXPECT_NEAR(drawn.center().y(), target.center().y(), 1);
    // The page is twice as wide as high: the page across the middle, the panel colour above.
    const QPoint middle = p.inForm(drawn.center());
    EXPECT_NE(shot.pixel(middle), PanelColour);
    EXPECT_EQ(shot.pixel(p.inForm(QPoint(drawn.center().x(), drawn.top() - 4))), PanelColour);
    // A repaint of the same picture reuses the scaled copy.
    const int scalings = p.form->scaleCount();
    p.form->viewport()->repaint();
    // An unchanged count means that the second repaint drew the cached copy and did not scale
    // again.
    EXPECT_EQ(p.form->scaleCount(), scalings);
}

// The window's teardown waits for every reader of the document: once the program closes, a run
// in progress is stopped and no later request starts another.
TEST(PreviewForm, NoRunOutlivesTheClose)
{
    PreviewPage p;
    ASSERT_TRUE(p.exposed);
    emit vEnvironment::instance()->renderingFinished(true);
    // Sent without returning to the event loop, so the run just requested has had no chance to
    // report its end.
    emit vEnvironment::instance()->applicationClosed();
    // Checked with no wait in between: the handler of applicationClosed has to stop the thread and
    // wait for it before it returns.
    EXPECT_FALSE(p.form->processor()->isRunning());
    emit vEnvironment::instance()->renderingFinished(true);
    emit vEnvironment::instance()->parameterChanged(0);
    EXPECT_FALSE(p.form->processor()->isRunning());
}

TEST(PreviewForm, BookmarksAreNumberedByTheAreasPresent)
{
    PreviewPage p;
    // Cleared first, so that the flag checked below can only come from adding the area.
    p.canvas->setModified(false);
    p.addAreas(1);
    QVector<ViewArea> areas = DocumentData::viewAreas(p.document);
    ASSERT_EQ(areas.size(), 1);
    EXPECT_EQ(areas[0].title, QStringLiteral("area 1"));
    // The area is the visible part of the scene cut to the page, without the strip that the shift
    // of 10 leaves outside.
    const QRectF expected = p.page.intersected(p.canvas->visibleSceneRect());
    EXPECT_EQ(QRectF(areas[0].x, areas[0].y, areas[0].width, areas[0].height), expected);
    EXPECT_EQ(DocumentData::viewAreaIndex(p.document), 0);
    EXPECT_FALSE(p.form->closeBookmark()->isHidden());
    // One area offers nothing to choose between, so the combo box stays away while the close
    // button shows.
    EXPECT_TRUE(p.form->areasCombo()->isHidden());
    EXPECT_TRUE(p.canvas->isModified()) << "the areas are saved with the document";

    p.addAreas(2);
    EXPECT_EQ(p.form->areasCombo()->itemText(2), QStringLiteral("area 3"));
    // A new area becomes the current one: after two more, that is index 2.
    EXPECT_EQ(p.form->areasCombo()->currentIndex(), 2);

    // Editing the text renames the current area in the document at once, with no key to confirm
    // it.
    p.form->areasCombo()->setEditText(QStringLiteral("detail"));
    EXPECT_EQ(DocumentData::viewAreas(p.document)[2].title, QStringLiteral("detail"));

    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(p.form->closeBookmark(), Qt::LeftButton);
    EXPECT_TRUE(DocumentData::viewAreas(p.document).isEmpty());
    EXPECT_TRUE(p.form->closeBookmark()->isHidden());
    p.addAreas(1);
    // The number is the count of areas present plus one, not a running counter: after three
    // removals it starts at 1 again.
    EXPECT_EQ(DocumentData::viewAreas(p.document)[0].title, QStringLiteral("area 1"));
}

TEST(PreviewForm, TheWheelCyclesWithTwoAreasOrMore)
{
    PreviewPage p;
    const QRectF a(0, 0, 50, 50), b(50, 0, 50, 50), c(100, 50, 50, 50);
    // Starting at the last of three areas makes the first notch test the wrap at the end.
    p.setAreas({area("a", a), area("b", b), area("c", c)}, 2);
    EXPECT_EQ(p.form->areaRect(), c);
    p.wheel(120);
    // One notch up goes from 2 past the end to 0; one notch down then goes from 0 back to 2.
    EXPECT_EQ(p.form->areasCombo()->currentIndex(), 0);
    EXPECT_EQ(DocumentData::viewAreaIndex(p.document), 0);
    EXPECT_EQ(p.form->areaRect(), a);
    p.wheel(-120);
    EXPECT_EQ(p.form->areasCombo()->currentIndex(), 2);

    p.setAreas({area("a", a)}, 0);
    p.wheel(120);
    // With a single area the wheel has nowhere to go, and the index stays 0.
    EXPECT_EQ(p.form->areasCombo()->currentIndex(), 0);
}

TEST(PreviewForm, AClickZoomsTheCanvasToTheAreaAndADragDoesNot)
{
    PreviewPage p;
    const QRectF shown(60, 20, 80, 60);
    p.setAreas({area("a", shown)}, 0);
    const QTransform before = p.canvas->viewTransform();
    QWidget *v = p.form->viewport();
    // Press, move and release are sent apart, from (40, 40) to (60, 50), a distance that has to
    // count as a drag and not as a click.
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(40, 40));
    // A widget's QTest move only places the cursor: the move is sent as the window would.
    QMouseEvent moved(QEvent::MouseMove, QPointF(60, 50), v->mapToGlobal(QPoint(60, 50)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &moved);
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(60, 50));
    EXPECT_EQ(p.canvas->viewTransform(), before);

    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(40, 40));
    const QRectF visible = p.canvas->visibleSceneRect();
    // Contains, not equals: the canvas may show more than the area, but must not cut any of it.
    EXPECT_TRUE(visible.contains(shown));
    const QPointF centre = p.canvas->viewTransform().map(shown.center());
    // The area's centre (100, 50) in the scene must map to the middle of the canvas, within a
    // pixel.
    EXPECT_NEAR(centre.x(), p.canvas->width() / 2.0, 1);
    EXPECT_NEAR(centre.y(), p.canvas->height() / 2.0, 1);
}

TEST(PreviewForm, TheSliderBlursAndZeroMakesItSharp)
{
    PreviewPage p;
    p.form->slider()->setValue(50);
    auto *blur = qobject_cast<QGraphicsBlurEffect *>(p.form->viewport()->graphicsEffect());
    ASSERT_NE(blur, nullptr);
    // The radius is a tenth of the slider value: 50 gives 5.0.
    EXPECT_DOUBLE_EQ(blur->blurRadius(), 5.0);
    p.form->slider()->setValue(0);
    // At zero the effect is removed altogether, not kept with a radius of 0.
    EXPECT_EQ(p.form->viewport()->graphicsEffect(), nullptr);
}

TEST(PreviewForm, AreasFromDamagedFilesShowTheWholePage)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QRectF page(0, 0, 283, 141);
    struct Case
    {
        const char *name;
        QRectF area;
        QRectF shown;
    };
    // An area across the edge is cut to the page: from 250 there are 283 - 250 = 33 units left,
    // and from 100 there are 141 - 100 = 41. An empty result stands for no usable area. The huge
    // one is refused, although cutting it to the page would give a finite rectangle.
    const Case cases[] = {
        {"on the page", {10, 10, 50, 40}, {10, 10, 50, 40}},
        {"across the edge", {250, 100, 100, 100}, {250, 100, 33, 41}},
        {"off the page", {500, 500, 10, 10}, {}},
        {"negative", {10, 10, -5, 20}, {}},
        {"not a number", {nan, 10, 5, 20}, {}},
        {"huge", {0, 0, 1e300, 1e300}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreviewForm::usableArea(c.area, page), c.shown) << c.name;

    PreviewPage p;
    // Without a picture nothing is drawn and drawnRect would be empty, so the comparison below
    // needs one first.
    ASSERT_TRUE(p.waitForPicture());
    p.setAreas({area("bad", QRectF(nan, nan, nan, nan))}, 0);
    p.form->viewport()->repaint();
    // The expected width is that of the whole page picture, so the NaN area had no effect on what
    // is drawn.
    EXPECT_NEAR(p.form->drawnRect().width(),
                fitRect(QRectF(p.form->image().rect()),
                        QRectF(p.form->viewport()->rect()).adjusted(-2, -2, 2, 2))
                    .width(),
                1);

    // An index beyond the list chooses nothing.
    p.setAreas({area("a", QRectF(0, 0, 10, 10))}, 7);
    EXPECT_EQ(p.form->areasCombo()->currentIndex(), -1);
    EXPECT_TRUE(p.form->areaRect().isNull());

    QVector<ViewArea> many;
    for (int i = 0; i < 10000; ++i)
        many.append(area(QStringLiteral("a%1").arg(i), QRectF(i % 200, 0, 10, 10)));
    p.setAreas(many, 9999);
    EXPECT_EQ(p.form->areasCombo()->count(), 10000);
    // Index 9999 has x = 9999 % 200 = 199, which lies on the page, so the area comes back uncut.
    EXPECT_EQ(p.form->areaRect(), QRectF(199, 0, 10, 10));
}

TEST(PreviewForm, AnInstalledDocumentBringsItsOwnAreas)
{
    PreviewPage p;
    p.addAreas(2);
    const vxGraphics other = DocumentData::create(QSizeF(100, 50), 72);
    DocumentData::setViewAreas(other, {area("only", QRectF(0, 0, 20, 20))});
    DocumentData::setViewAreaIndex(other, 0);
    // The areas are not announced separately here: installing the document alone has to replace
    // the two old ones by its single one.
    p.canvas->setDocument(other);
    ASSERT_EQ(p.form->areasCombo()->count(), 1);
    EXPECT_EQ(p.form->areasCombo()->itemText(0), QStringLiteral("only"));
}

TEST(PreviewForm, APreviewIsCappedAtSixteenMegapixels)
{
    // An A4 page at 1200 dpi.
    const QSizeF a4(595.3, 841.9);
    // In full this page would be about 9922 by 14032, some 139 million pixels, so the cap has to
    // take effect.
    const QSize size =
        PreviewProcessor::previewSize(a4, 1200.0 / 72.0, nullptr, PreviewForm::PreviewPixelLimit);
    EXPECT_LE(qint64(size.width()) * size.height(), PreviewForm::PreviewPixelLimit);
    // The lower bound of nine tenths keeps the cap from giving away more resolution than it needs
    // to.
    EXPECT_GT(qint64(size.width()) * size.height(), PreviewForm::PreviewPixelLimit * 9 / 10);
    EXPECT_NEAR(double(size.width()) / size.height(), a4.width() / a4.height(), 0.01);
}

TEST(PreviewForm, AStartDuringARunIsServedAfterIt)
{
    PreviewPage p;
    QSignalSpy finished(p.form->processor(), &QThread::finished);
    emit vEnvironment::instance()->renderingFinished(true);
    // Sent right after the first request, while that run is in progress; it must be remembered and
    // not dropped.
    emit vEnvironment::instance()->parameterChanged(1);
    ASSERT_TRUE(finished.wait(20000));
    // Both runs may already have ended within the first wait. QSignalSpy::wait looks for a new
    // signal, so waiting again then would run into the timeout.
    if (finished.size() < 2) {
        ASSERT_TRUE(finished.wait(20000));
    }
    EXPECT_EQ(finished.size(), 2);
}

// A hidden dock (the welcome page's, or one the user closed) runs nothing for a request; shown,
// it makes the picture it was asked for.
TEST(PreviewForm, AHiddenDockRunsOnceShown)
{
    PreviewPage p;
    ASSERT_TRUE(p.exposed);
    p.form->hide();
    // Created after the dock is hidden, so it counts just the runs started from here on.
    QSignalSpy started(p.form->processor(), &QThread::started);
    emit vEnvironment::instance()->renderingFinished(true);
    emit vEnvironment::instance()->parameterChanged(0);
    // Gives queued work a chance to run, so that the zero below is not merely a start still to
    // come.
    QCoreApplication::processEvents();
    EXPECT_EQ(started.size(), 0);
    EXPECT_FALSE(p.form->processor()->isRunning());
    // No earlier picture exists, so the one waited for below must come from the run after showing.
    EXPECT_TRUE(p.form->image().isNull());

    p.form->show();
    QTRY_VERIFY_WITH_TIMEOUT(!p.form->image().isNull() && !p.form->processor()->isRunning(),
                             20000);
    // The two requests made while hidden are served by one run.
    EXPECT_EQ(started.size(), 1);
}
