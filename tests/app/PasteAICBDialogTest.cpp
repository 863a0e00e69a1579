/*
 * Drives the modal dialog with synthetic clicks and keys and checks both the result code of exec()
 * and which radio button counts. The tests build a fresh dialog and hand run() a callback, which
 * acts inside the dialog's own event loop and ends it.
 */
#include "app/PasteAICBDialog.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs the dialog as the paste does and answers it through `answer` once it is up.
int run(PasteAICBDialog &dialog, const std::function<void()> &answer)
{
    // Queued before exec(), which blocks until the dialog closes: the zero timer fires once that
    // loop is turning. The dialog can be captured by reference because it outlives exec().
    QTimer::singleShot(0, [&dialog, answer] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        answer();
    });
    return dialog.exec();
}

TEST(PasteAICBDialog, UntouchedOkPastesAsTemplate)
{
    PasteAICBDialog dialog(nullptr);
    EXPECT_EQ(dialog.size(), QSize(250, 159));
    EXPECT_EQ(dialog.groupBox->title(), QStringLiteral("Paste from Illustrator"));
    EXPECT_EQ(dialog.groupBox->font().pointSize(), 15);
    EXPECT_EQ(dialog.buttonMask->font().pointSize(), 11);
    const int result = run(dialog, [&dialog] {
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // No radio button was touched, so this pins the template choice as the default.
    EXPECT_TRUE(dialog.asTemplate());
}

TEST(PasteAICBDialog, MaskChoiceExcludesTemplate)
{
    PasteAICBDialog dialog(nullptr);
    const int result = run(dialog, [&dialog] {
        // On the indicator: a radio button takes clicks on its indicator and text only.
        QTest::mouseClick(dialog.buttonMask, Qt::LeftButton, {},
                          QPoint(8, dialog.buttonMask->height() / 2));
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(dialog.asTemplate());
    EXPECT_FALSE(dialog.buttonTemplate->isChecked());
}

TEST(PasteAICBDialog, CancelAndEscapeReject)
{
    // Cancel goes first, then Escape, each on a new dialog so that no earlier result carries over.
    for (bool escape : {false, true}) {
        PasteAICBDialog dialog(nullptr);
        const int result = run(dialog, [&dialog, escape] {
            if (escape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Cancel),
                                  Qt::LeftButton);
        });
        EXPECT_EQ(result, QDialog::Rejected) << escape;
    }
}

} // namespace
