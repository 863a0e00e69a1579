#include "panels/DeferredIconComboBox.h"
#include "panels/PropertiesBasics.h"

#include "WidgetControlsSupport.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QImage>

namespace {

void fill(QComboBox *box)
{
    box->addItem(widgetControlIcon(QStringLiteral(":/images/resources/curv_hard_break.png")),
                 QString());
    box->addItem(widgetControlIcon(QStringLiteral(":/images/resources/curv_loss_null.png")),
                 QStringLiteral("soft"));
    box->addItem(QStringLiteral("---"));
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

// An item view without an icon size of its own shows the style's small icons.
QSize shownInList(const QAbstractItemView *view)
{
    const int small = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    return view->iconSize().isValid() ? view->iconSize() : QSize(small, small);
}

} // namespace

// The box must look and measure exactly as a QComboBox given the same icon size, without having
// made its popup (for a change of width), and the popup must show that size once it opens.
TEST(DeferredIconComboBox, LooksAsQComboBoxWithTheIconSizeAndMakesThePopupOnlyWhenItOpens)
{
    ensureWidgetControlResources();
    const QSize sizes[] = {{26, 16}, {16, 16}, {26, 24}, {12, 10}};
    for (const QSize &size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *deferred = new DeferredIconComboBox(&window);
        auto *plain = new QComboBox(&window);
        fill(deferred);
        fill(plain);
        deferred->setShownIconSize(size);
        plain->setIconSize(size);
        layout->addWidget(deferred);
        layout->addWidget(plain);
        for (int index : {0, 1}) {
            deferred->setCurrentIndex(index);
            plain->setCurrentIndex(index);
            showWindow(&window, QSize(260, 60));
            EXPECT_EQ(deferred->shownIconSize(), size);
            EXPECT_EQ(deferred->sizeHint(), plain->sizeHint());
            EXPECT_EQ(deferred->minimumSizeHint(), plain->minimumSizeHint());
            ASSERT_EQ(deferred->size(), plain->size());
            const QImage mine = deferred->grab().toImage();
            const QImage theirs = plain->grab().toImage();
            const QString name = QStringLiteral("deferred-icon-combo-%1x%2-%3")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(index);
            mine.save(testArtifactPath(QStringLiteral("widget-controls"), name + ".png"));
            theirs.save(testArtifactPath(QStringLiteral("widget-controls"), name + "-qt.png"));
            EXPECT_TRUE(mine == theirs) << "differs from QComboBox's own painting";
        }
        if (size.height() == QComboBox().iconSize().height()) {
            EXPECT_EQ(deferred->findChild<QAbstractItemView *>(), nullptr)
                << "the popup was made before it opened";
        }
        deferred->showPopup();
        EXPECT_EQ(shownInList(deferred->view()), shownInList(plain->view()));
        deferred->hidePopup();
    }
}

// With no size of its own the box is a plain QComboBox: no size is forced on the popup.
TEST(DeferredIconComboBox, WithoutASizeItShowsQComboBoxsOwn)
{
    ensureWidgetControlResources();
    DeferredIconComboBox box;
    QComboBox plain;
    fill(&box);
    fill(&plain);
    EXPECT_EQ(box.shownIconSize(), plain.iconSize());
    EXPECT_EQ(box.sizeHint(), plain.sizeHint());
    box.setShownIconSize(plain.iconSize());
    EXPECT_EQ(box.sizeHint(), plain.sizeHint());
    EXPECT_EQ(box.findChild<QAbstractItemView *>(), nullptr);
}
