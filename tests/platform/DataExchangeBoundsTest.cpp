/*
 * Checks the range rules of the dialog data exchange by typing a text into a line edit and running
 * UpdateDialogData in the saving direction. DDX_Text must fill the variable before the DDV call
 * looks at it. A refusal shows as a false result and one recorded message box.
 */
#include "platform/CDataExchange.h"
#include "support/MessageBoxRecorder.h"

#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

// The limits a dialog gives are values the user may type: only what lies beyond them is refused.
TEST(DataExchangeBounds, BothLimitsAreAcceptedAndTheirNeighboursRefused)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    QDialog dlg;
    auto* edit = new QLineEdit(&dlg);
    MessageBoxRecorder boxes;

    const Case ints[] = {{"1", true}, {"10", true}, {"0", false}, {"11", false}};
    for (const Case& c : ints) {
        boxes.Clear();
        edit->setText(QString::fromLatin1(c.text));
        int v = 0;
        EXPECT_EQ(UpdateDialogData(&dlg, true, [&](CDataExchange* pDX) {
                      DDX_Text(pDX, edit, v);
                      DDV_MinMaxInt(pDX, v, 1, 10);
                  }),
                  c.accepted)
            << c.text;
        EXPECT_EQ(boxes.Count(), c.accepted ? 0 : 1) << c.text;
    }

    const Case reals[] = {{"0.5", true}, {"1.5", true}, {"0.49", false}, {"1.51", false}};
    // 0.5 and 1.5 are exact in binary, so the text converts to the very limit in both float and
    // double.
    for (const Case& c : reals) {
        boxes.Clear();
        edit->setText(QString::fromLatin1(c.text));
        float f = 0;
        EXPECT_EQ(UpdateDialogData(&dlg, true, [&](CDataExchange* pDX) {
                      DDX_Text(pDX, edit, f);
                      DDV_MinMaxFloat(pDX, f, 0.5f, 1.5f);
                  }),
                  c.accepted)
            << "float " << c.text;
        double d = 0;
        EXPECT_EQ(UpdateDialogData(&dlg, true, [&](CDataExchange* pDX) {
                      DDX_Text(pDX, edit, d);
                      DDV_MinMaxDouble(pDX, d, 0.5, 1.5);
                  }),
                  c.accepted)
            << "double " << c.text;
        // Each text is tried once as float and once as double with no Clear between, so a refused
        // one such as "0.49" leaves two boxes.
        EXPECT_EQ(boxes.Count(), c.accepted ? 0 : 2) << c.text;
    }
}
