/*
 * Checks the exchange of values between dialog controls and variables, first the number parsers
 * alone, then whole passes over a small dialog. One callback lists the fields and serves both
 * directions, and the save flag picks whether controls are filled or read. When saving, the first
 * field that fails to parse or lies out of range ends the pass with one message box, so the order
 * of the calls in the callback decides what is reported. MessageBoxRecorder collects the boxes for
 * the tests to inspect.
 */
#include "platform/CDataExchange.h"
#include "support/MessageBoxRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// The value is compared only when ok is true; for refused texts it is a filler.
struct IntCase {
    const char* text;
    bool ok;
    int value;
};

// The refusals include 2147483648, one past the largest int, and U+0661, a digit outside ASCII:
// being a digit in Unicode is not enough.
TEST(DataExchange, IntegerFieldsAcceptOnlyAWholeNumberWithBlanksAround)
{
    const IntCase cases[] = {
        {"7", true, 7},          {"  -12\t", true, -12}, {"+3", true, 3},    {"0", true, 0},
        {"2147483647", true, 2147483647},
        {"", false, 0},          {"   ", false, 0},      {"7a", false, 0},   {"1.5", false, 0},
        {"1 2", false, 0},       {"2147483648", false, 0}, {"--1", false, 0}, {"\u0661", false, 0},
    };
    for (const auto& c : cases) {
        // No accepted case has this value, so a parser that reports success without storing a
        // result is caught.
        int v = -999;
        EXPECT_EQ(ParseDialogInt(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

struct RealCase {
    const char* text;
    bool ok;
    double value;
};

// Words and hexadecimal that the C library's strtod would take (inf, nan, 0x10) are refused, and
// so is 1e999, which overflows a double. A bare leading or trailing point is fine, an exponent
// without digits before it is not.
TEST(DataExchange, RealFieldsAcceptPlainDecimalNotationOnly)
{
    const RealCase cases[] = {
        {"0.035", true, 0.035}, {" 22 ", true, 22.0}, {".5", true, 0.5},   {"1.", true, 1.0},
        {"-2e3", true, -2000.0}, {"0", true, 0.0},     {"1E-2", true, 0.01},
        {"", false, 0},          {"abc", false, 0},    {"1,5", false, 0},  {"inf", false, 0},
        {"nan", false, 0},       {"0x10", false, 0},   {"1e999", false, 0}, {"1.2.3", false, 0},
        {"e5", false, 0},
    };
    for (const auto& c : cases) {
        double v = -999;
        EXPECT_EQ(ParseDialogDouble(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

// A dialog with one control per kind of exchange, each tied to a member. Tests set the members and
// load, or set the controls and save, then look at the other side. The controls are children of
// dlg, which deletes them, so the raw pointers must not be deleted.
class DataExchangeDialog : public ::testing::Test {
protected:
    DataExchangeDialog()
    {
        for (auto** e : {&intEdit, &floatEdit, &doubleEdit, &textEdit})
            *e = new QLineEdit(&dlg);
        check = new QCheckBox(&dlg);
        combo = new QComboBox(&dlg);
        combo->addItems({"Canny", "Shen-Castan (ISEF)"});
        dlg.show();
    }

    // With save true the controls are read into the members, with save false the members are
    // shown. The return value tells whether the pass got through all its fields.
    bool Exchange(bool save)
    {
        return UpdateDialogData(&dlg, save, [this](CDataExchange* pDX) {
            DDX_Text(pDX, intEdit, n);
            DDX_Text(pDX, floatEdit, f);
            // The range check has to follow the float's own DDX_Text: it tests the value just
            // read, and a failure is pinned on floatEdit, the field exchanged last.
            DDV_MinMaxFloat(pDX, f, 0.f, 255.f);
            DDX_Check(pDX, check, b);
            DDX_CBString(pDX, combo, s);
            DDX_Text(pDX, doubleEdit, d);
            DDX_Text(pDX, textEdit, t);
        });
    }

    QDialog dlg;
    QLineEdit* intEdit = nullptr;
    QLineEdit* floatEdit = nullptr;
    QLineEdit* doubleEdit = nullptr;
    QLineEdit* textEdit = nullptr;
    QCheckBox* check = nullptr;
    QComboBox* combo = nullptr;
    int n = 7;
    float f = 1.0f;
    int b = 1;
    // Lower case and cut short on purpose: loading must still find "Shen-Castan (ISEF)".
    QString s = "shen";
    double d = 0.035;
    QString t = "Hola";
    MessageBoxRecorder boxes;
};

TEST_F(DataExchangeDialog, LoadingWritesTheShortestFormsAndPicksTheComboItemByPrefix)
{
    ASSERT_TRUE(Exchange(false));
    EXPECT_EQ(intEdit->text(), "7");
    EXPECT_EQ(floatEdit->text(), "1");
    EXPECT_EQ(doubleEdit->text(), "0.035");
    EXPECT_EQ(textEdit->text(), "Hola");
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(combo->currentText(), "Shen-Castan (ISEF)");

    // Six significant digits for a float, fifteen for a double.
    f = 1.1f;
    d = 1.0 / 3.0;
    // With no matching item the list keeps the selection left by the first load.
    s = "nothing matches";
    ASSERT_TRUE(Exchange(false));
    EXPECT_EQ(floatEdit->text(), "1.1");
    EXPECT_EQ(doubleEdit->text(), "0.333333333333333");
    EXPECT_EQ(combo->currentText(), "Shen-Castan (ISEF)");
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(DataExchangeDialog, SavingReadsEveryControlBack)
{
    intEdit->setText(" 42 ");
    floatEdit->setText("2.5");
    check->setChecked(false);
    combo->setCurrentIndex(0);
    doubleEdit->setText("22.000");
    textEdit->setText("Adiós");
    ASSERT_TRUE(Exchange(true));
    EXPECT_EQ(n, 42);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(s, "Canny");
    EXPECT_DOUBLE_EQ(d, 22.0);
    EXPECT_EQ(t, "Adiós");
    EXPECT_EQ(boxes.Count(), 0);
}

struct FailureCase {
    const char* intText;
    const char* floatText;
    const char* doubleText;
    const char* message;
    int failingField; // 0 int, 1 float, 2 double
};

// Rows with several faults show the order: "x" is reported before 300 is looked at. 1e39 parses as
// a double but exceeds a float's range of about 3.4e38, so it gets the "not a number" message
// rather than the limits. 255 is itself allowed, so in the last row the double is the one at
// fault.
TEST_F(DataExchangeDialog, TheFirstBadFieldIsReportedSelectedAndFocusedAndTheRestIsNotRead)
{
    const FailureCase cases[] = {
        {"x", "300", "y", "Introduzca un número entero.", 0},
        {"5", "abc", "y", "Introduzca un número.", 1},
        {"5", "300", "y", "Introduzca un número entre 0 y 255.", 1},
        {"5", "-0.5", "1", "Introduzca un número entre 0 y 255.", 1},
        {"5", "1e39", "1", "Introduzca un número.", 1},
        {"5", "255", "y", "Introduzca un número.", 2},
    };
    for (const auto& c : cases) {
        boxes.Clear();
        n = -1;
        d = -1;
        t = "untouched";
        intEdit->setText(c.intText);
        floatEdit->setText(c.floatText);
        doubleEdit->setText(c.doubleText);
        textEdit->setText("changed");
        EXPECT_FALSE(Exchange(true)) << c.message;
        ASSERT_EQ(boxes.Count(), 1) << c.message;
        EXPECT_EQ(boxes.Last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONEXCLAMATION);
        QLineEdit* bad = c.failingField == 0 ? intEdit : c.failingField == 1 ? floatEdit : doubleEdit;
        EXPECT_EQ(dlg.focusWidget(), bad) << c.message;
        EXPECT_EQ(bad->selectedText(), bad->text()) << c.message;
        EXPECT_EQ(t, "untouched") << "fields after the bad one are not read";
        // Holds for the last row too, where the double itself fails: a text that does not parse
        // leaves its variable as it was.
        EXPECT_EQ(d, -1.0);
    }
}

// The range is enforced only when saving, so the user can see a stored 300 and correct it.
TEST_F(DataExchangeDialog, OutOfRangeDataIsShownWhenLoading)
{
    f = 300.f;
    EXPECT_TRUE(Exchange(false));
    EXPECT_EQ(floatEdit->text(), "300");
    EXPECT_EQ(boxes.Count(), 0);
}

TEST(DataExchange, RangeMessagesNameTheirLimits)
{
    QDialog dlg;
    auto* edit = new QLineEdit(&dlg);
    MessageBoxRecorder boxes;
    int v = 0;
    edit->setText("11");
    // 11 parses but is above 10, so the message comes from the range check and speaks of a whole
    // number; the real limits below are shown in their short form, 0.5 and 1.5.
    EXPECT_FALSE(UpdateDialogData(&dlg, true, [&](CDataExchange* pDX) {
        DDX_Text(pDX, edit, v);
        DDV_MinMaxInt(pDX, v, 1, 10);
    }));
    double d = 0;
    edit->setText("0.25");
    EXPECT_FALSE(UpdateDialogData(&dlg, true, [&](CDataExchange* pDX) {
        DDX_Text(pDX, edit, d);
        DDV_MinMaxDouble(pDX, d, 0.5, 1.5);
    }));
    EXPECT_EQ(boxes.Texts(), (QStringList{"Introduzca un número entero entre 1 y 10.", "Introduzca un número entre 0.5 y 1.5."}));
}

} // namespace
