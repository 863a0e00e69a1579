/*
 * Exercises the Illustrator text reader on two levels: ipsstream, which cuts bytes into classified
 * tokens, and readAICBPaths, which turns a whole text into curves and a bounding box. Path tests
 * append operators to a shared header and read the result through a small wrapper that keeps
 * paths, box and success flag together. Damaged input is covered as well as sound input, because
 * paths read before a fault are kept. The last test takes its text from Ghostscript instead of a
 * literal.
 */
#include "project/AicbReader.h"

#include "curves/CurveData.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The shortest header these tests read successfully: marker, numeric box and end of prolog. Path
// operators are appended after it.
const QByteArray Head = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 50\n%%EndProlog\n";

// Reads on construction and keeps the paths even when the reading fails, so a test can check both.
struct Read
{
    explicit Read(const QByteArray &bytes) : ok(readAICBPaths(bytes, paths, box)) {}
    const CurveData &at(int i) const { return *paths.at(i).as<CurveData>(); }
    QVector<QPointF> points(int i) const
    {
        QVector<QPointF> out;
        for (const CurveNode &n : at(i).nodes)
            out << n.point();
        return out;
    }
    QList<vxGraphics> paths;
    QRectF box;
    // Must stay declared after paths and box: members are initialised in declaration order, and
    // the call that sets ok fills the other two.
    bool ok;
};

// The number is compared for integer and real tokens; for other kinds the 0 is a filler.
struct TokenCase
{
    const char *text;
    PsTokenKind kind;
    double number;
};

} // namespace

TEST(AicbReader, TokensAreClassifiedAndNumbersReadSoundly)
{
    // Radix numbers are worked out digit by digit: 8#17 is 1 * 8 + 7 = 15. In base 3, 21 ones
    // already give 5230176601, which is beyond 32 bits, whereas 27#1 is small and fails because of
    // its radix.
    const TokenCase cases[] = {
        {"010", PsInteger, 10}, // decimal, not octal
        {"08", PsInteger, 8},
        {"-42", PsInteger, -42},
        {"8#17", PsInteger, 15},
        {"2#1111", PsInteger, 15},
        {"16#1F", PsOperator, 0}, // letters make it a name
        {"1.5", PsReal, 1.5},
        {"-.25", PsReal, -0.25},
        {"2e3", PsReal, 2000},
        {"99999999999", PsReal, 99999999999.0}, // beyond 32 bits: a real
        {"10#99999999999", PsEnd, 0},           // a radix number beyond 32 bits fails
        {"3#111111111111111111111111111", PsEnd, 0},
        {"27#1", PsEnd, 0},
        {"moveto", PsOperator, 0},
    };
    for (const TokenCase &c : cases) {
        // The blank ends the token before the data does; a name running up to the end of the data
        // is tested separately.
        const QByteArray bytes = QByteArray(c.text) + ' ';
        ipsstream in(bytes.constData(), bytes.size());
        QByteArray text;
        const PsTokenKind kind = in.nextToken(text);
        EXPECT_EQ(kind, c.kind) << c.text;
        if (kind == PsInteger || kind == PsReal) {
            EXPECT_DOUBLE_EQ(in.number, c.number) << c.text;
        }
    }
}

TEST(AicbReader, DelimitedTokensKeepTheirText)
{
    const QByteArray bytes = "/name (a (b)\nc) <4a 6G> %%BoundingBox: 1 ] ) } { [ %x y\nlast";
    ipsstream in(bytes.constData(), bytes.size());
    QByteArray text;
    EXPECT_EQ(in.nextToken(text), PsLiteralName);
    EXPECT_EQ(text, "name");
    EXPECT_EQ(in.nextToken(text), PsString);
    // The outer parentheses go and the nested pair stays. The real line break in the data comes
    // back as two characters, a backslash and an n.
    EXPECT_EQ(text, "a (b)\\nc");
    EXPECT_EQ(in.nextToken(text), PsHexString);
    // The blank and the G, which is no hex digit, are dropped, and the odd digit count is not
    // padded.
    EXPECT_EQ(text, "4a6");
    EXPECT_EQ(in.nextToken(text), PsDscComment);
    // The keyword loses its percent signs but keeps its colon, and its value follows as a token of
    // its own.
    EXPECT_EQ(text, "BoundingBox:");
    EXPECT_EQ(in.nextToken(text), PsInteger);
    EXPECT_EQ(in.nextToken(text), PsClose);
    EXPECT_EQ(in.nextToken(text), PsClose); // a stray ")" is consumed
    EXPECT_EQ(in.nextToken(text), PsProcClose);
    EXPECT_EQ(in.nextToken(text), PsProcOpen);
    EXPECT_EQ(in.nextToken(text), PsArrayOpen);
    EXPECT_EQ(in.nextToken(text), PsComment);
    EXPECT_EQ(text, "xy"); // blanks before the rest of the line are skipped
    // A name that ends the data is kept.
    EXPECT_EQ(in.nextToken(text), PsOperator);
    EXPECT_EQ(text, "last");
    EXPECT_EQ(in.nextToken(text), PsEnd);
}

TEST(AicbReader, TheMarkerIsLookedForInTheFirst64Bytes)
{
    const QByteArray body = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 50\n%%EndProlog\n";
    // The four characters of "%!PS" after 60 filler bytes end exactly at byte 64, the last
    // position accepted.
    EXPECT_TRUE(Read(QByteArray(60, 'x') + body).ok);
    EXPECT_FALSE(Read(QByteArray(61, 'x') + body).ok); // the marker ends after byte 64
    EXPECT_FALSE(Read("%" + body).ok); // "%%!PS": the restart does not test the second "%"
    EXPECT_FALSE(Read("%!PS-Adobe-3.0\n%%BoundingBox: (atend)\n%%EndProlog\n").ok);
    EXPECT_FALSE(Read("%!PS-Adobe-3.0\n%%BoundingBox: 0 0 1 1\n").ok);
    EXPECT_FALSE(Read("%!PSX\n%%BoundingBox: 0 0 1 1\n%%EndProlog\n").ok);
    const Read r(body);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.box, QRectF(0, 0, 100, 50));
}

TEST(AicbReader, PaintingClosesOrOpensOnlyItsOwnPath)
{
    const Read filled(Head + "0 0 m 10 0 L 10 10 L f\n");
    ASSERT_TRUE(filled.ok);
    ASSERT_EQ(filled.paths.size(), 1);
    EXPECT_TRUE(filled.at(0).closed);
    EXPECT_EQ(filled.points(0), QVector<QPointF>({{0, 0}, {10, 0}, {10, 10}}));

    const Read stroked(Head + "0 0 m 10 0 L 10 10 L s\n");
    ASSERT_EQ(stroked.paths.size(), 1);
    EXPECT_FALSE(stroked.at(0).closed);
    // Here closing means a fourth node repeating the start point, with the closed flag left false;
    // a fill sets the flag and adds no node.
    EXPECT_EQ(stroked.points(0), QVector<QPointF>({{0, 0}, {10, 0}, {10, 10}, {0, 0}}));

    const Read two(Head + "0 0 m 10 0 L 10 10 L F\n20 0 m 30 0 L S\n");
    ASSERT_EQ(two.paths.size(), 2);
    EXPECT_TRUE(two.at(0).closed);
    EXPECT_FALSE(two.at(1).closed);
}

TEST(AicbReader, CurveFormsAndMovesBuildTheirNodes)
{
    const Read y(Head + "0 0 m 1.5 2.5 3 4 y S\n");
    ASSERT_EQ(y.paths.size(), 1);
    // The y form gives one handle and the end point, so the end point (3, 4) also serves as the
    // second handle.
    EXPECT_EQ(y.points(0), QVector<QPointF>({{0, 0}, {1.5, 2.5}, {3, 4}, {3, 4}}));
    EXPECT_EQ(y.at(0).nodes.at(1).state, 4);
    EXPECT_EQ(y.at(0).nodes.at(3).state, 1);

    const Read v(Head + "1 1 m 2 2 3 3 v 4 4 5 5 6 6 c S\n");
    // The v form takes the current point as its first handle, hence (1, 1) twice; the c that
    // follows adds its three points.
    EXPECT_EQ(v.points(0),
              QVector<QPointF>({{1, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}));

    const Read lone(Head + "5 5 m 1 1 m 9 9 l S\n");
    ASSERT_EQ(lone.paths.size(), 1);
    // The second m starts no new path: its operands count from the first point, 5 + 1 = 6, and
    // give a node in between.
    EXPECT_EQ(lone.points(0), QVector<QPointF>({{5, 5}, {6, 6}, {9, 9}}));

    // Without a painting operator the path is dropped, yet the reading succeeds.
    const Read unpainted(Head + "0 0 m 10 10 L\n");
    EXPECT_TRUE(unpainted.ok);
    EXPECT_TRUE(unpainted.paths.isEmpty());
}

TEST(AicbReader, DamageFailsAndKeepsWhatWasRead)
{
    const Read shortOperands(Head + "0 0 m 1 1 L S\n5 L\n");
    // The lone operand before the last L is the fault; the path stroked before it survives.
    EXPECT_FALSE(shortOperands.ok);
    EXPECT_EQ(shortOperands.paths.size(), 1);
    EXPECT_FALSE(Read(Head + "%%BeginSetup\n0 0 m\n").ok);
    // A setup section is skipped; the trailer ends the reading.
    const Read setup(Head + "%%BeginSetup\n1 2 m\n%%EndSetup\n0 0 m 1 1 L S\n%%Trailer\n2 2 m "
                            "3 3 L S\n");
    EXPECT_TRUE(setup.ok);
    EXPECT_EQ(setup.paths.size(), 1);
    // A keyword alone on its line takes the next line with it.
    const Read comment(Head + "%%Note:\n0 0 m 1 1 L S\n4 4 m 5 5 L S\n");
    EXPECT_EQ(comment.paths.size(), 1);
    // Too few operands for a width or a scale take none and never reach below the stack.
    EXPECT_TRUE(Read(Head + "w scale translate 0 0 m 1 1 L S\n").ok);
}

TEST(AicbReader, HugeTextStopsAtTheNodeLimitAndKeepsThePaths)
{
    QByteArray bytes = Head;
    const QByteArray path = "0 0 m 1 1 L 2 2 L 3 3 L S\n";
    // Each path has four nodes, so MaxNodes / 4 of them fill the limit and ten more push past it.
    const int paths = AicbReader::MaxNodes / 4 + 10;
    bytes.reserve(bytes.size() + path.size() * paths);
    for (int i = 0; i < paths; ++i)
        bytes += path;
    const Read r(bytes);
    // Reaching the limit ends the reading early but is not a failure.
    EXPECT_TRUE(r.ok);
    EXPECT_GE(r.paths.size(), AicbReader::MaxNodes / 4 - 1);
    EXPECT_LE(r.paths.size(), AicbReader::MaxNodes / 4);
}

TEST(AicbReader, GhostscriptIllustratorTextOfKnownShapesReadsBack)
{
    const QString gs = QStandardPaths::findExecutable("gs");
    if (gs.isEmpty())
        GTEST_SKIP() << "Ghostscript is not installed";
    QTemporaryDir dir;
    const QString page = dir.filePath("page.ps");
    {
        // The inner scope closes the file, so its contents are written out before Ghostscript
        // opens it.
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%!PS\n"
                   "newpath 100 100 moveto 200 100 lineto 200 150 lineto closepath fill\n"
                   "newpath 300 300 moveto 310 350 390 350 400 300 curveto 2 setlinewidth "
                   "stroke\nshowpage\n");
    }
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(gs, {"-q", "-dSAFER", "-dNODISPLAY", "-dBATCH", "ps2ai.ps", page});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray ai = process.readAllStandardOutput();
    if (process.exitCode() != 0 || !ai.contains("%%EndProlog"))
        GTEST_SKIP() << "ps2ai.ps gave no Illustrator text: "
                     << process.readAllStandardError().toStdString();
    const Read r(ai);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.paths.size(), 2);
    EXPECT_TRUE(r.at(0).closed);
    // The closepath shows up as the closed flag, not as a fourth node.
    EXPECT_EQ(r.points(0), QVector<QPointF>({{100, 100}, {200, 100}, {200, 150}}));
    EXPECT_FALSE(r.at(1).closed);
    EXPECT_EQ(r.points(1), QVector<QPointF>({{300, 300}, {310, 350}, {390, 350}, {400, 300}}));
}
