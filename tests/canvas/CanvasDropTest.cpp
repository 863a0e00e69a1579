// Drops of gallery and preset items on the canvas: the payload of a real item model, the origin
// check, clones centred on the drop point, and damaged payloads.

#include "InputFixture.h"

#include "canvas/DropPayload.h"
#include "model/XmlObjectIo.h"
#include "qmlbridge/ObjectRegistry.h"
#include "tests/support/TreeDisposer.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QUrl>

namespace {

// The MIME type under which Qt's item models pack their rows by default. The payload tests use it
// to take the raw bytes out of a drag and hand them straight to the decoder.
const QString ItemFormat = QStringLiteral("application/x-qabstractitemmodeldatalist");

// A view of items as the galleries and preset panels make them: kind in role 267, object id in
// role 266, and a caption and icon besides.
struct ItemView
{
    // Each call adds one row, so the order of the calls gives the row numbers that dragOf() takes.
    // The caption and icon put further roles into the payload, which the decoder has to get past
    // to find the two it wants.
    void add(int kind, quint32 id)
    {
        auto *item = new QStandardItem(QStringLiteral("item %1").arg(id));
        QPixmap icon(8, 8);
        icon.fill(Qt::red);
        item->setIcon(QIcon(icon));
        item->setData(kind, 267);
        item->setData(id, 266);
        model.appendRow(item);
    }
    // Packs the rows in the order given, through the model's own mimeData(), so the bytes are
    // those of a real drag. The caller owns the result.
    QMimeData *dragOf(const QList<int> &rows) const
    {
        QModelIndexList indexes;
        for (int row : rows)
            indexes << model.index(row, 0);
        return model.mimeData(indexes);
    }
    QStandardItemModel model;
    QListView view;
};

// The drag source as a live drag would report it.
struct DropSourceSeam
{
    // Events built by hand have no running drag behind them, so QDropEvent::source() could not
    // name a source. The hook answers with the same object for whatever event it is asked about.
    explicit DropSourceSeam(QObject *source)
    {
        canvasServices().dropSource = [source](const QDropEvent *) { return source; };
    }
    // Clears the shared hook instead of bringing back an earlier one, so two seams must not
    // overlap: the end of the inner one would disable the outer one too.
    ~DropSourceSeam() { canvasServices().dropSource = nullptr; }
};

vxGraphics form(const QRectF &rect)
{
    const vxGraphics mesh = FreeMeshData::create(rect);
    mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
    return mesh;
}

// Plays the two steps of a real drag. The drop is sent only after an accepted enter, as Qt would
// do, so false means a refusal at either step. The data stays with the caller.
bool dropAccepted(vGLWidget *canvas, QMimeData *data, const QPoint &at)
{
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &drop);
    return drop.isAccepted();
}

} // namespace

TEST(CanvasDrop, ObjectItemsArriveAsClonesCentredOnTheDropPoint)
{
    InputCanvas page;
    ASSERT_TRUE(page.canvas.exposed);
    const vxGraphics first = form(QRectF(0, 0, 40, 20));
    const vxGraphics second = form(QRectF(300, 300, 10, 30));
    // The gallery's objects and, as the receiver of the drop, the clones are the test's.
    TreeDisposer owned;
    owned.roots << first << second;
    ItemView items;
    items.add(3, registerObject(first));
    items.add(2, registerObject(first)); // a folder-like item: skipped
    items.add(3, registerObject(second));
    // A view's viewport is given as the source here, while other tests give the view itself; a
    // drag from either has to be accepted.
    const DropSourceSeam seam(items.view.viewport());
    QSignalSpy arrived(page.canvas.get(), &vGLWidget::objectsArrived);

    std::unique_ptr<QMimeData> data(items.dragOf({0, 1, 2}));
    const QPoint at = page.at({100, 80});
    ASSERT_TRUE(dropAccepted(page.canvas.get(), data.get(), at));

    // One signal carries all the clones of a drop, not one signal per clone.
    ASSERT_EQ(arrived.count(), 1);
    const auto clones = arrived.first().first().value<QList<TGraphicsBase>>();
    // Handed over before the size is checked: a failed ASSERT leaves the test at once, and the
    // clones still have to be disposed of.
    owned.roots += clones.toVector();
    ASSERT_EQ(clones.size(), 2);
    EXPECT_NE(clones.at(0), first);
    EXPECT_NE(clones.at(1), second);
    EXPECT_EQ(clones.at(0).as<GraphicsBaseData>()->boundingRect().size(), QSizeF(40, 20));
    EXPECT_EQ(clones.at(1).as<GraphicsBaseData>()->boundingRect().size(), QSizeF(10, 30));
    for (const vxGraphics &clone : clones) {
        // Every clone is centred by itself, not the group as a whole. The first original has its
        // centre at (20, 10) and its clone moves by (80, 70); the second has it at (305, 315) and
        // its clone moves by (-205, -235).
        const QPointF centre = InputCanvas::boundsOf(clone).center();
        EXPECT_NEAR(centre.x(), 100.0, 1e-9);
        EXPECT_NEAR(centre.y(), 80.0, 1e-9);
    }
    // The originals stay as they were.
    EXPECT_EQ(InputCanvas::boundsOf(first), QRectF(0, 0, 40, 20));
    EXPECT_EQ(InputCanvas::boundsOf(second), QRectF(300, 300, 10, 30));
}

TEST(CanvasDrop, ItemsNamingNoObjectAreSkippedAndLeaveNoEntry)
{
    InputCanvas page;
    ASSERT_TRUE(page.canvas.exposed);
    const vxGraphics known = form(QRectF(0, 0, 40, 20));
    TreeDisposer owned;
    owned.roots << known;
    ItemView items;
    // Put in the first row, so the drop has to go on past an unknown id to reach the known object:
    // two items go in and one clone comes out.
    const quint32 missing = 0x7ffffff0u;
    items.add(3, missing);
    items.add(3, registerObject(known));
    const DropSourceSeam seam(&items.view);
    QSignalSpy arrived(page.canvas.get(), &vGLWidget::objectsArrived);
    std::unique_ptr<QMimeData> data(items.dragOf({0, 1}));
    ASSERT_TRUE(dropAccepted(page.canvas.get(), data.get(), page.at({50, 50})));
    ASSERT_EQ(arrived.count(), 1);
    owned.roots += arrived.first().first().value<QList<TGraphicsBase>>().toVector();
    EXPECT_EQ(arrived.first().first().value<QList<TGraphicsBase>>().size(), 1);
    EXPECT_FALSE(objectById(missing));
}

TEST(CanvasDrop, DragsFromElsewhereAreRefused)
{
    InputCanvas page;
    ASSERT_TRUE(page.canvas.exposed);
    const vxGraphics known = form(QRectF(0, 0, 40, 20));
    TreeDisposer owned;
    owned.roots << known;
    ItemView items;
    items.add(3, registerObject(known));
    QWidget notAView;
    QSignalSpy arrived(page.canvas.get(), &vGLWidget::objectsArrived);

    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/picture.png"))});
    std::unique_ptr<QMimeData> items1(items.dragOf({0}));
    std::unique_ptr<QMimeData> items2(items.dragOf({0}));
    std::unique_ptr<QMimeData> items3(items.dragOf({0}));
    // Each case breaks one condition only. The first two pair a good source with the wrong data,
    // the last two pair good data with a wrong source. A null source is what Qt reports for a drag
    // begun in another program.
    const struct
    {
        QObject *source;
        QMimeData *data;
        const char *what;
    } cases[] = {
        {&items.view, &text, "text"},
        {&items.view, &files, "files"},
        {nullptr, items1.get(), "another program's items"},
        {&notAView, items2.get(), "a widget that lists nothing"},
    };
    for (const auto &c : cases) {
        const DropSourceSeam seam(c.source);
        EXPECT_FALSE(dropAccepted(page.canvas.get(), c.data, page.at({50, 50}))) << c.what;
    }
    EXPECT_EQ(arrived.count(), 0);
    // The counter-check: the same row is accepted once its source is a view, so the refusals above
    // came from what each case changed and not from the item or the canvas.
    const DropSourceSeam seam(&items.view);
    EXPECT_TRUE(dropAccepted(page.canvas.get(), items3.get(), page.at({50, 50})));
    for (const QList<QVariant> &arrival : qAsConst(arrived))
        owned.roots += arrival.first().value<QList<TGraphicsBase>>().toVector();
}

TEST(DropPayload, ReadsEveryItemOfARealPayload)
{
    ItemView items;
    // Kinds alternate 3, 2, 3, 2, 3 with ids 100 to 104. The decoder returns both kinds; leaving
    // out kind 2 is up to the drop.
    for (int i = 0; i < 5; ++i)
        items.add(i % 2 ? 2 : 3, 100 + i);
    std::unique_ptr<QMimeData> data(items.dragOf({0, 1, 2, 3, 4}));
    const QList<DroppedItem> read = decodeItemPayload(data->data(ItemFormat));
    ASSERT_EQ(read.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(read.at(i).kind, i % 2 ? 2 : 3);
        EXPECT_EQ(read.at(i).objectId, quint32(100 + i));
    }
}

TEST(DropPayload, DamageStopsTheReadingAndKeepsWhatCameBefore)
{
    ItemView items;
    items.add(3, 7);
    items.add(3, 8);
    std::unique_ptr<QMimeData> data(items.dragOf({0, 1}));
    const QByteArray whole = data->data(ItemFormat);
    // Both records have the same length, since their captions and ids differ only in one digit.
    // Half the bytes plus 4 therefore ends just after the second record's row number, and only the
    // first item is complete.
    const QList<DroppedItem> one = decodeItemPayload(whole.left(whole.size() / 2 + 4));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().objectId, 7u);

    // A role value that nests without bound.
    QByteArray nested;
    {
        QDataStream out(&nested, QIODevice::WriteOnly);
        QMap<int, QVariant> roles;
        roles.insert(267, 3);
        roles.insert(500, QVariantList{QVariantList{1}});
        out << 0 << 0 << roles;
    }
    // The damaged record follows two good ones, so a result of 2 shows that they are kept and that
    // nothing is added for the third.
    EXPECT_TRUE(decodeItemPayload(whole + nested).size() == 2);
    // A list of names that claims more entries than any memory holds: refused unread.
    QByteArray claims;
    {
        QDataStream out(&claims, QIODevice::WriteOnly);
        // Written by hand in the layout QDataStream gives a map: row, column, one entry, its key,
        // then the variant's type and null flag. The list's length comes last, with no strings
        // behind it.
        out << 0 << 0 << quint32(1) << 500 << quint32(QMetaType::QStringList) << qint8(0)
            << quint32(0xfffffff0u);
    }
    EXPECT_EQ(decodeItemPayload(whole + claims).size(), 2);
    // A role count no item has.
    QByteArray huge;
    {
        QDataStream out(&huge, QIODevice::WriteOnly);
        out << 0 << 0 << quint32(0xffffffffu);
    }
    // Nothing readable comes before the damage here, so the result is empty.
    EXPECT_TRUE(decodeItemPayload(huge).isEmpty());
}

TEST(DropPayload, AtMostAThousandItems)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    QMap<int, QVariant> roles;
    roles.insert(266, 5u);
    roles.insert(267, 3);
    for (int i = 0; i < 1500; ++i)
        out << i << 0 << roles;
    // All 1500 records are intact, so the cap alone ends the reading. A payload that is too long
    // is cut at MaxDroppedItems, not refused.
    EXPECT_EQ(decodeItemPayload(payload).size(), MaxDroppedItems);
}
