/*
 * Checks where an export context gets its values: constructor arguments and fixed defaults, a file
 * suffix, or a page size, a resolution and the stored stroke settings. Those settings sit in a
 * persistent QSettings store that the tests share. A test that stores values does so in a block of
 * its own, builds the context after that block, compares its fields and clears the keys at the
 * end.
 */
#include "model/ExportContext.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace {

// Has to name each key that a test stores, or the value would outlive that test and change what a
// later one reads.
const char *const strokeKeys[] = {"export_strokes_mode", "lines_on_mm", "zigzag_on_mm",
                                  "optimization_on"};

void clearStrokeSettings()
{
    QSettings store("tessarin_config", "project_config");
    for (const char *key : strokeKeys)
        store.remove(key);
}

} // namespace

TEST(ExportContextTest, ConstructorKeepsItsArgumentsAndNeutralDefaults)
{
    // Settings never reach a plainly constructed context.
    {
        // The inner scope destroys the store, which flushes its writes before the context is
        // built. The stored 2 and 7 differ from the 0 and 1 expected below, so a constructor that
        // read the store would be caught.
        QSettings store("tessarin_config", "project_config");
        store.setValue("export_strokes_mode", 2);
        store.setValue("lines_on_mm", 7);
    }
    const ExportContext context(ExportContext::EPS, true, 600, QRectF(0, 0, 283, 566));
    EXPECT_EQ(context.format, 2);
    EXPECT_TRUE(context.optimization_on);
    EXPECT_EQ(context.dpi, 600);
    EXPECT_EQ(context.page, QRectF(0, 0, 283, 566));
    EXPECT_DOUBLE_EQ(context.scale, 1.0);
    EXPECT_DOUBLE_EQ(context.tolerance, 0.001);
    EXPECT_TRUE(context.transform.isIdentity());
    EXPECT_EQ(context.level, -1);
    EXPECT_EQ(context.export_strokes_mode, 0);
    EXPECT_EQ(context.lines_on_mm, 1);
    EXPECT_EQ(context.zigzag_on_mm, 1);
    clearStrokeSettings();
}

TEST(ExportContextTest, FormatOfTheFileSuffix)
{
    // Matching ignores case. An unrecognised suffix gives 6, and so do the empty one and jpeg,
    // although jpg gives 4.
    const struct
    {
        const char *suffix;
        int format;
    } cases[] = {
        {"pdf", 0}, {"PDF", 0},  {"ai", 1},  {"Eps", 2}, {"svg", 3},  {"jpg", 4},
        {"png", 5}, {"jpeg", 6}, {"tif", 6}, {"", 6},    {"kvrx", 6},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExportContext::formatForSuffix(c.suffix), c.format) << c.suffix;
}

TEST(ExportContextTest, ProjectExportUsesThePageTheResolutionAndTheStrokeSettings)
{
    clearStrokeSettings();
    // The requested 144 ends up in scale as 144 / 72 = 2, while dpi stays at 300. The page starts
    // at the origin and takes 2.83 per unit of size, so 210 becomes 594.3.
    const ExportContext plain =
        ExportContext::forProjectExport(ExportContext::PNG, QSizeF(210, 297), 144);
    EXPECT_EQ(plain.format, 5);
    EXPECT_EQ(plain.dpi, 300);
    EXPECT_DOUBLE_EQ(plain.page.x(), 0);
    EXPECT_DOUBLE_EQ(plain.page.y(), 0);
    EXPECT_DOUBLE_EQ(plain.page.width(), 210 * 2.83);
    EXPECT_DOUBLE_EQ(plain.page.height(), 297 * 2.83);
    EXPECT_DOUBLE_EQ(plain.scale, 2.0);
    EXPECT_EQ(plain.export_strokes_mode, 0);
    EXPECT_EQ(plain.lines_on_mm, 1);
    EXPECT_EQ(plain.zigzag_on_mm, 1);
    EXPECT_FALSE(plain.optimization_on);
    EXPECT_EQ(plain.level, -1);

    {
        QSettings store("tessarin_config", "project_config");
        store.setValue("export_strokes_mode", 2);
        store.setValue("lines_on_mm", 4);
        store.setValue("zigzag_on_mm", 6);
        store.setValue("optimization_on", true);
    }
    const ExportContext configured =
        ExportContext::forProjectExport(ExportContext::EPS, QSizeF(100, 50), 300);
    EXPECT_EQ(configured.export_strokes_mode, 2);
    EXPECT_EQ(configured.lines_on_mm, 4);
    EXPECT_EQ(configured.zigzag_on_mm, 6);
    EXPECT_TRUE(configured.optimization_on);
    EXPECT_DOUBLE_EQ(configured.scale, 300 / 72.0);
    EXPECT_DOUBLE_EQ(configured.tolerance, 0.001);
    clearStrokeSettings();
}

TEST(ExportContextTest, DamagedStrokeSettingsAreReadAsNumbersAndBounded)
{
    // Text is read as a number and its fraction dropped, so "7.5" gives 7. Lines and zigzag are
    // held between 1 and 100: -4 gives 1, 1e9 and inf give 100, nan and "abc" give 1. A mode of 3
    // falls back to 0, not to the nearest accepted mode.
    struct Case
    {
        QVariant mode, lines, zigzag;
        int wantMode, wantLines, wantZigzag;
    } cases[] = {
        {1, "7.5", "2.99", 1, 7, 2},
        {3, 0, -4, 0, 1, 1},
        {-1, "1e9", "nan", 0, 100, 1},
        {"x", "abc", "inf", 0, 1, 100},
    };
    for (const Case &c : cases) {
        {
            QSettings store("tessarin_config", "project_config");
            store.setValue("export_strokes_mode", c.mode);
            store.setValue("lines_on_mm", c.lines);
            store.setValue("zigzag_on_mm", c.zigzag);
        }
        const ExportContext context =
            ExportContext::forProjectExport(ExportContext::EPS, QSizeF(100, 50), 300);
        EXPECT_EQ(context.export_strokes_mode, c.wantMode) << c.mode.toString().toStdString();
        EXPECT_EQ(context.lines_on_mm, c.wantLines) << c.lines.toString().toStdString();
        EXPECT_EQ(context.zigzag_on_mm, c.wantZigzag) << c.zigzag.toString().toStdString();
    }
    clearStrokeSettings();
}
