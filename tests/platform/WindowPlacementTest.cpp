/*
 * Covers the window placement from its text form to the settings store. The first tests format and
 * parse a rectangle as four fields without touching a store. The others use the PlacementStore
 * fixture, which gives each test an empty temporary folder, and check how Read and Write translate
 * between the keys Rect, icon and max and a WINDOWPLACEMENT. The last one compares whole settings
 * files byte for byte.
 */
#include "platform/CWindowPlacement.h"
#include "platform/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {
// Each test gets a settings store of its own.
class PlacementStore : public ::testing::Test {
protected:
    // Runs before each test's body, so no profile call of the test can reach the store of the test
    // before.
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    // Deletes the folder and the settings in it when the fixture object is destroyed after the
    // test.
    QTemporaryDir m_dir;
};

// Takes edges as the stored text has them, with right and bottom just outside the rectangle. R(10,
// 10, 500, 400) is 490 wide and 390 high, and its QRect::right() is 499.
QRect R(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }
} // namespace

TEST(WindowPlacementFormat, FieldsArePaddedSignedAndWidenedWhenTheyMustBe)
{
    // Each field has at least four characters and the sign counts as one of them: -5 becomes -005
    // and -999 just fits. Larger values such as -1000 or 10000 take five characters rather than
    // lose a digit.
    struct Case {
        QRect rect;
        const char* text;
    } cases[] = {
        {R(12, 8, 700, 540), "0012 0008 0700 0540"},
        {R(10, 10, 500, 400), "0010 0010 0500 0400"},
        {R(-5, -999, 500, 400), "-005 -999 0500 0400"},
        {R(-1, 0, 1, 1), "-001 0000 0001 0001"},
        {R(10000, 10, 10500, 400), "10000 0010 10500 0400"},
        {R(-1000, 10, 500, 400), "-1000 0010 0500 0400"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWindowPlacement::FormatRect(c.rect), QString::fromLatin1(c.text)) << c.text;
    // Four fields of four characters and three blanks.
    EXPECT_EQ(CWindowPlacement::FormatRect(R(12, 8, 700, 540)).size(), 19);
}

TEST(WindowPlacementFormat, ParseReadsTheFixedPositions)
{
    // Fields are read from positions 0, 5, 10 and 15, whatever stands between them. A number runs
    // until its digits end, so a last field of three digits is enough, but a text that ends before
    // position 15 has no fourth field. The result must also have right beyond left and bottom
    // beyond top.
    struct Case {
        const char* text;
        bool valid;
        QRect rect;
    } cases[] = {
        {"0012 0008 0700 0540", true, R(12, 8, 700, 540)},
        {"-005 -999 0500 0400", true, R(-5, -999, 500, 400)},
        {"+010 0010 0500 0400", true, R(10, 10, 500, 400)},
        // A widened first field: its blank lands at position 5 and is skipped.
        {"-1000 0010 0500 0400", true, R(-1000, 10, 500, 400)},
        // Two extra characters: position 5 reads the "0" ending -10000, 10 the "0" ending 0010,
        // 15 the "0" that begins 0500 -> bottom 0 <= top 0: no usable rectangle.
        {"-10000 0010 0500 0400", false, QRect()},
        // A field read past its digits stops at the first other character.
        {"0010x0010y0500z0400", true, R(10, 10, 500, 400)},
        {"0010 0010 0500 040", true, R(10, 10, 500, 40)},
        {"", false, QRect()},
        {"0010 0010 0500", false, QRect()},
        {"0010 0010 0500 ", false, QRect()},
        // Fifteen characters would read as a rectangle ending at bottom 0: too short all the same.
        {"0010 -010 0500 ", false, QRect()},
        {"abcd efgh ijkl mnop", false, QRect()},
        // Right left of left, or no height: not a window.
        {"0500 0010 0010 0400", false, QRect()},
        {"0010 0400 0500 0400", false, QRect()},
    };
    for (const Case& c : cases) {
        const std::optional<QRect> rect = CWindowPlacement::ParseRect(QString::fromLatin1(c.text));
        // Stops the test on a mismatch, because the comparison below dereferences the optional.
        ASSERT_EQ(rect.has_value(), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(*rect, c.rect) << c.text;
        }
    }
}

TEST(WindowPlacementFormat, FormatThenParseGivesTheRectangleBack)
{
    // Every value lies between -999 and 9999 and so fills four characters, which puts the fields
    // where the parser looks. Wider values can break this: in "10000 0010 10500 0400" position 15
    // holds the last digit of 10500. Comparing the optional with r also fails if nothing was
    // parsed.
    for (const QRect& r : {R(0, 0, 1, 1), R(-999, -999, 9999, 9999), R(12, 8, 700, 540), R(-5, 3, 40, 50)})
        EXPECT_EQ(CWindowPlacement::ParseRect(CWindowPlacement::FormatRect(r)), r);
}

TEST_F(PlacementStore, ReadChoosesTheShowCommandFromIconAndMax)
{
    // icon decides first: when set, the window is shown minimised and max only picks the flag,
    // that is, whether it restores to maximised. Without icon, max chooses between maximised and
    // normal. The last case shows that any value other than 0 counts as set, negative ones too.
    struct Case {
        int icon;
        int max;
        int showCmd;
        unsigned flags;
    } cases[] = {
        {1, 1, SW_SHOWMINNOACTIVE, WPF_RESTORETOMAXIMIZED},
        {1, 0, SW_SHOWMINNOACTIVE, WPF_SETMINPOSITION},
        {0, 1, SW_SHOWMAXIMIZED, WPF_RESTORETOMAXIMIZED},
        {0, 0, SW_SHOWNORMAL, WPF_SETMINPOSITION},
        {7, -3, SW_SHOWMINNOACTIVE, WPF_RESTORETOMAXIMIZED},
    };
    for (const Case& c : cases) {
        // All three keys are written in every round, so no case depends on the one before.
        AfxWriteProfileString(QStringLiteral("Kind"), QStringLiteral("Rect"), QStringLiteral("0012 0008 0700 0540"));
        AfxWriteProfileInt(QStringLiteral("Kind"), QStringLiteral("icon"), c.icon);
        AfxWriteProfileInt(QStringLiteral("Kind"), QStringLiteral("max"), c.max);
        const WINDOWPLACEMENT wp = CWindowPlacement::Read(QStringLiteral("Kind"));
        EXPECT_EQ(wp.showCmd, c.showCmd) << c.icon << " " << c.max;
        EXPECT_EQ(wp.flags, c.flags) << c.icon << " " << c.max;
        EXPECT_EQ(wp.rcNormalPosition, R(12, 8, 700, 540));
        // Only Rect, icon and max are stored, so Read fills these two positions with constants.
        EXPECT_EQ(wp.ptMinPosition, QPoint(0, 0));
        EXPECT_EQ(wp.ptMaxPosition, QPoint(-1, -1));
    }
}

TEST_F(PlacementStore, MissingOrUnusableEntriesGiveTheDefaults)
{
    // Nothing has been written to this test's store yet, so all three keys are missing.
    WINDOWPLACEMENT wp = CWindowPlacement::Read(QStringLiteral("Window size"));
    EXPECT_EQ(wp.rcNormalPosition, R(10, 10, 500, 400));
    EXPECT_EQ(wp.showCmd, SW_SHOWNORMAL);

    // Three ways to be unusable: too short, long enough but without numbers, and four good numbers
    // whose right and bottom lie before left and top.
    for (const char* text : {"0010 0010", "garbage text here", "0500 0500 0100 0100"}) {
        AfxWriteProfileString(QStringLiteral("Window size"), QStringLiteral("Rect"), QString::fromLatin1(text));
        wp = CWindowPlacement::Read(QStringLiteral("Window size"));
        EXPECT_EQ(wp.rcNormalPosition, R(10, 10, 500, 400)) << text;
    }
    // "icon" that is no number reads as the default 0.
    AfxWriteProfileString(QStringLiteral("Window size"), QStringLiteral("icon"), QStringLiteral("x"));
    EXPECT_EQ(CWindowPlacement::Read(QStringLiteral("Window size")).showCmd, SW_SHOWNORMAL);
}

TEST_F(PlacementStore, WriteStoresRectIconAndMaxFromTheShowState)
{
    // icon is 1 only for a minimised window. max is 1 when the window is maximised, or minimised
    // with the flag to restore it maximised, so that state survives being an icon. A hidden window
    // is stored like a normal one.
    struct Case {
        int showCmd;
        unsigned flags;
        int icon;
        int max;
    } cases[] = {
        {SW_SHOWNORMAL, 0, 0, 0},
        {SW_SHOWMAXIMIZED, 0, 0, 1},
        {SW_SHOWMINIMIZED, 0, 1, 0},
        {SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED, 1, 1},
        {SW_HIDE, 0, 0, 0},
    };
    for (const Case& c : cases) {
        WINDOWPLACEMENT wp;
        wp.showCmd = c.showCmd;
        wp.flags = c.flags;
        wp.rcNormalPosition = R(-5, 8, 700, 540);
        CWindowPlacement::Write(QStringLiteral("Child window size"), wp);
        EXPECT_EQ(AfxGetProfileString(QStringLiteral("Child window size"), QStringLiteral("Rect")),
                  QStringLiteral("-005 0008 0700 0540"));
        // The default of -1 matches no case, so a key that was not written fails the check here
        // and below.
        EXPECT_EQ(AfxGetProfileInt(QStringLiteral("Child window size"), QStringLiteral("icon"), -1), c.icon) << c.showCmd;
        EXPECT_EQ(AfxGetProfileInt(QStringLiteral("Child window size"), QStringLiteral("max"), -1), c.max) << c.showCmd;
    }
}

// A placement is written at every figure window's close, in one write of the store; the file
// comes out as the three keys written one by one made it, over a store holding other entries
// and an older placement.
TEST_F(PlacementStore, APlacementIsStoredAsItsKeysWrittenOneByOne)
{
    // Fills the store in the given folder with the same older entries, runs the write under test
    // and returns the bytes of the settings file. The older placement has Rect and max but no
    // icon, so the write has to replace two keys and add one, and must leave the "Window size"
    // section alone.
    const auto storeFile = [](const QString& folder, const std::function<void()>& write) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        AfxWriteProfileString(QStringLiteral("Window size"), QStringLiteral("Rect"), QStringLiteral("0010 0010 0500 0400"));
        AfxWriteProfileInt(QStringLiteral("Child window size"), QStringLiteral("max"), 1);
        AfxWriteProfileString(QStringLiteral("Child window size"), QStringLiteral("Rect"), QStringLiteral("0001 0002 0300 0400"));
        write();
        QDirIterator it(folder, {QStringLiteral("*.conf")}, QDir::Files, QDirIterator::Subdirectories);
        // ASSERT_TRUE cannot be used here, since it returns without a value and this lambda
        // returns a QByteArray. A missing file gives empty bytes instead.
        EXPECT_TRUE(it.hasNext()) << "no settings file in " << folder.toStdString();
        QFile file(it.hasNext() ? it.next() : QString());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    struct Case {
        int showCmd;
        unsigned flags;
        int icon;
        int max;
    } cases[] = {
        {SW_SHOWNORMAL, 0, 0, 0},
        {SW_SHOWMAXIMIZED, 0, 0, 1},
        {SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED, 1, 1},
    };
    for (const Case& c : cases) {
        // Each case and each way of writing gets its own folder, named after showCmd, which
        // differs in all three cases.
        const QString oneByOne = m_dir.filePath(QStringLiteral("one-by-one-%1").arg(c.showCmd));
        const QString together = m_dir.filePath(QStringLiteral("together-%1").arg(c.showCmd));
        const QByteArray expected = storeFile(oneByOne, [&] {
            AfxWriteProfileString(QStringLiteral("Child window size"), QStringLiteral("Rect"), QStringLiteral("-005 0008 0700 0540"));
            AfxWriteProfileInt(QStringLiteral("Child window size"), QStringLiteral("icon"), c.icon);
            AfxWriteProfileInt(QStringLiteral("Child window size"), QStringLiteral("max"), c.max);
        });
        const QByteArray written = storeFile(together, [&] {
            WINDOWPLACEMENT wp;
            wp.showCmd = c.showCmd;
            wp.flags = c.flags;
            wp.rcNormalPosition = R(-5, 8, 700, 540);
            CWindowPlacement::Write(QStringLiteral("Child window size"), wp);
        });
        // Two files that could not be read would both be empty and compare equal, so that is ruled
        // out first.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(written, expected) << c.showCmd;
    }
    // storeFile leaves the path on the last folder it was given; this sets it back to the
    // fixture's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
}
