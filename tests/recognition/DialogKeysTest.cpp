// The options and progress dialogs with the keyboard alone.
#include "detect/CDetectorDlg.h"
#include "detect/DetectorPrototypes.h"
#include "workspace/CProgressDlg.h"
#include "support/MessageBoxRecorder.h"
#include "support/WaitFor.h"
#include "ui_DetectorDlg.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

QString FocusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

// Runs the options command and drives the dialog once it has the keyboard.
bool RunOptionsByKeys(const std::function<void(CDetectorDlg*)>& script)
{
    // Stays false when the timer finds no CDetectorDlg or the dialog does not get the keyboard in
    // time, so a script that was skipped fails the expectation below.
    bool ran = false;
    // The options command returns only once its dialog closes, so the script is queued beforehand
    // and runs from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CDetectorDlg*>(QApplication::activeModalWidget());
        if (!dlg || !WaitFor([dlg] { return dlg->isActiveWindow() && QApplication::focusWidget(); }, 3000))
            return;
        ran = true;
        script(dlg);
        // A script that closed the dialog itself, with Escape for instance, leaves nothing to
        // reject; otherwise this lets the command return.
        if (dlg->isVisible())
            dlg->reject();
    });
    const bool confirmed = EditDetectorOptions(nullptr);
    EXPECT_TRUE(ran);
    return confirmed;
}

TEST(OptionsByKeys, TabGoesThroughTheFieldsOfTheShownDetectorInTheirOrder)
{
    MessageBoxRecorder boxes;
    const int cannyBefore = g_bCannySelected;
    RunOptionsByKeys([](CDetectorDlg*) {
        EXPECT_EQ(FocusName(), "comboDetector");
        // The focus starts on comboDetector and the list ends with it, so ten Tabs make one full
        // round and a missing or extra stop shifts the names.
        const QStringList shen = {"editHigh", "editLow", "checkHysteresis", "editRatio", "editSmoothing",
                                  "editWindow", "editThinning", "buttonOk", "buttonCancel", "comboDetector"};
        QStringList seen;
        for (int i = 0; i < shen.size(); ++i) {
            // The key goes to whichever widget has the focus now, so each Tab continues from where
            // the last one landed.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << FocusName();
        }
        EXPECT_EQ(seen, shen);
        // A letter in the list chooses the detector, as a selection change does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C);
        // With the other detector shown the round has six stops, and fields such as editRatio must
        // no longer take the focus.
        const QStringList canny = {"editSigma", "editHigh", "editLow", "buttonOk", "buttonCancel", "comboDetector"};
        seen.clear();
        for (int i = 0; i < canny.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << FocusName();
        }
        EXPECT_EQ(seen, canny);
        // Backwards too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(FocusName(), "buttonCancel");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    // The detector was switched inside the dialog, but leaving with Escape must not carry that
    // choice into the global.
    EXPECT_EQ(g_bCannySelected, cannyBefore);
    EXPECT_EQ(boxes.Count(), 0);
}

TEST(ProgressByKeys, TheMarkedLettersPressTheirButtons)
{
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    CProgressDlg dlg;
    dlg.Start(&owner, "x");
    QDialog* wnd = dlg.GetWindow();
    ASSERT_TRUE(wnd);
    wnd->activateWindow();
    // The keys below are sent to the focus widget, so one has to exist first.
    ASSERT_TRUE(WaitFor([wnd] { return wnd->isActiveWindow() && QApplication::focusWidget(); }));
    // A button's letter presses it as a short click does: it comes up a moment later.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&dlg] { return dlg.m_bKeepOpen; }, 3000));
    EXPECT_EQ(dlg.KeepButton()->text(), "Cerrar auto.");
    // Alt+M must reach its own button alone and not count as a cancel.
    EXPECT_FALSE(dlg.m_bCancelRequested);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&dlg] { return dlg.m_bCancelRequested; }, 3000));
    // Cancelling only records the request; the window stays up.
    EXPECT_TRUE(wnd->isVisible());
}

} // namespace
