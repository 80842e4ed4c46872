/*
 * Drives the modal options dialog for the two edge detectors with simulated keys and clicks and
 * checks what it stores in the program-wide prototypes. RunOptions opens the dialog, lets a script
 * act on it and returns whether it was confirmed. OK writes the shown detector's fields to its
 * prototype and records the choice, and CreateChosenDetector then makes a detector for a run from
 * that prototype. Since prototypes and choice are globals, the fixture resets them around each
 * test, while a global environment captures their start-up values before any reset.
 */
#include "detect/CDetectorDlg.h"
#include "detect/CUpDownCtrl.h"
#include "detect/DetectorPrototypes.h"
#include "support/DetectorOptions.h"
#include "support/MessageBoxRecorder.h"
#include "support/UserLocale.h"
#include "support/WaitFor.h"
#include "ui_DetectorDlg.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Puts the program-wide options back to their start-up values around each test.
class DetectorOptions : public ::testing::Test {
protected:
    void SetUp() override { ResetDetectorOptions(); }
    void TearDown() override { ResetDetectorOptions(); }

    // Runs the options command; the script drives the open dialog. A dialog the script leaves
    // open is cancelled, so a failing check never blocks the suite.
    bool RunOptions(const std::function<void(CDetectorDlg*, Ui::DetectorDlg*)>& script)
    {
        // The locals are captured by reference, which holds because EditDetectorOptions blocks in
        // this frame until the dialog closes.
        bool ran = false;
        // The command does not return while its dialog is open, so the script has to run from
        // inside the dialog's event loop. The timer ticks there every 5 ms until the dialog is the
        // active modal widget.
        auto* poll = new QTimer;
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* dlg = dynamic_cast<CDetectorDlg*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            // Stopped before the script runs, because simulated input can process events and a
            // further tick would start the script a second time.
            poll->stop();
            ran = true;
            script(dlg, dlg->Form());
            // Still visible when the script never closed it, when OK was refused, or when a failed
            // ASSERT returned early, since an ASSERT leaves only the lambda it stands in.
            if (dlg->isVisible())
                dlg->reject();
        });
        poll->start();
        const bool confirmed = EditDetectorOptions(nullptr);
        delete poll;
        // Fails the test if the command came back without the dialog ever being seen, in which
        // case none of the script's checks took place.
        EXPECT_TRUE(ran);
        return confirmed;
    }

    // Replaces the whole text through key events, so a field's filter on typed characters applies.
    // Tests that need a text the filter would drop call setText instead.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    MessageBoxRecorder boxes;
};

// Every control of one detector is enabled exactly while that detector is shown; the
// thresholds, their labels and arrows serve both.
void ExpectEnabledFor(Ui::DetectorDlg* ui, bool canny)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->editSigma, ui->labelSigma, ui->upDownSigma})
        EXPECT_EQ(w->isEnabled(), canny) << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->checkHysteresis, ui->editRatio, ui->editSmoothing, ui->editWindow, ui->editThinning, ui->labelRatio,
             ui->labelSmoothing, ui->labelWindow, ui->labelThinning, ui->upDownRatio, ui->upDownSmoothing,
             ui->upDownWindow, ui->upDownThinning})
        EXPECT_EQ(w->isEnabled(), !canny) << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{ui->editHigh, ui->editLow, ui->labelHigh, ui->labelLow,
                                                      ui->upDownHigh, ui->upDownLow})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

// The options as the program starts, seen before any test has put them back by hand.
class StartUpOptions : public ::testing::Environment {
public:
    // GoogleTest runs this before the first test, hence before any fixture's reset. The prototypes
    // are copied because later tests change the globals.
    void SetUp() override
    {
        cannySelected = g_bCannySelected;
        const std::unique_ptr<CEdgeDetector> detector(CreateChosenDetector());
        chosen = detector->GetName();
        canny = std::make_unique<CCanny>(g_cannyPrototype);
        shen = std::make_unique<CShen>(g_shenPrototype);
    }
    // No valid choice is -1, so a start-up check that ran without SetUp would fail.
    static inline int cannySelected = -1;
    static inline QString chosen;
    static inline std::unique_ptr<CCanny> canny;
    static inline std::unique_ptr<CShen> shen;
};
// The initialiser is what matters: it registers the environment before main starts the tests.
// GoogleTest owns the object and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const g_startUpOptions =
    ::testing::AddGlobalTestEnvironment(new StartUpOptions);

TEST(DetectorStartUp, ShenCastanIsChosenWithBothPrototypesAtTheirDefaults)
{
    EXPECT_EQ(StartUpOptions::cannySelected, 0);
    EXPECT_EQ(StartUpOptions::chosen, "Shen-Castan (ISEF)");
    // Both pointers are dereferenced next, so the test has to stop here if either copy is absent.
    ASSERT_TRUE(StartUpOptions::canny && StartUpOptions::shen);
    const CCanny& c = *StartUpOptions::canny;
    EXPECT_FLOAT_EQ(c.m_fSigma, 1.0f);
    EXPECT_EQ(c.m_nLow, 5);
    EXPECT_EQ(c.m_nHigh, 3);
    const CShen& s = *StartUpOptions::shen;
    EXPECT_DOUBLE_EQ(s.m_dSmoothing, 0.035);
    EXPECT_DOUBLE_EQ(s.m_dLow, 20.0);
    EXPECT_DOUBLE_EQ(s.m_dHigh, 22.0);
    EXPECT_DOUBLE_EQ(s.m_dRatio, 0.99);
    EXPECT_EQ(s.m_nWindow, 7);
    EXPECT_EQ(s.m_bHysteresis, 1);
    EXPECT_EQ(s.m_nThinning, 1);
}

// Each detector's prototype feeds its own fields, and sigma shows Canny's 1 although its edit is
// disabled. The script ends on Cancel, so the command has to return false.
TEST_F(DetectorOptions, FirstOpeningShowsShenCastanWithItsDefaults)
{
    EXPECT_FALSE(RunOptions([](CDetectorDlg* dlg, Ui::DetectorDlg* ui) {
        EXPECT_EQ(dlg->windowTitle(), "Dialog");
        const std::pair<QLabel*, const char*> labels[] = {
            {ui->labelDetector, "Detector de contorno:"}, {ui->labelSigma, "Desviación estandar"},
            {ui->labelHigh, "Umbral alto"},              {ui->labelLow, "Umbral bajo"},
            {ui->labelRatio, "Proporción"},              {ui->labelSmoothing, "Factor de suavizado"},
            {ui->labelWindow, "Ancho de ventana"},       {ui->labelThinning, "Factor de angostura"},
        };
        for (const auto& [label, text] : labels)
            EXPECT_EQ(label->text(), QString::fromUtf8(text));
        EXPECT_EQ(ui->groupParams->title(), "Parámetros");
        EXPECT_EQ(ui->checkHysteresis->text(), "Hysteresis threshold");
        EXPECT_EQ(ui->checkHysteresis->layoutDirection(), Qt::RightToLeft) << "text left of the box";
        EXPECT_EQ(ui->buttonOk->text(), "OK");
        EXPECT_TRUE(ui->buttonOk->isDefault());
        EXPECT_EQ(ui->buttonCancel->text(), "Cancel");
        EXPECT_EQ((QStringList{ui->comboDetector->itemText(0), ui->comboDetector->itemText(1)}),
                  (QStringList{"Canny", "Shen-Castan (ISEF)"}));
        EXPECT_FALSE(ui->comboDetector->isEditable());
        // Each pair of arrows sits at the right of its own edit.
        for (CUpDownCtrl* u : dlg->findChildren<CUpDownCtrl*>()) {
            // Checked first because the next two lines dereference the buddy.
            ASSERT_TRUE(u->GetBuddy());
            EXPECT_EQ(u->geometry().top(), u->GetBuddy()->geometry().top());
            EXPECT_GE(u->geometry().left(), u->GetBuddy()->geometry().right());
        }
        // The loop above would pass with no arrows at all; the count makes sure that each of the
        // seven number fields has its pair.
        EXPECT_EQ(dlg->findChildren<CUpDownCtrl*>().size(), 7);
        EXPECT_EQ(ui->comboDetector->currentText(), "Shen-Castan (ISEF)");
        // The thresholds come with three decimals, while ratio and smoothing use the shortest
        // form, so 0.99 stays "0.99".
        EXPECT_EQ(ui->editHigh->text(), "22.000");
        EXPECT_EQ(ui->editLow->text(), "20.000");
        EXPECT_EQ(ui->editRatio->text(), "0.99");
        EXPECT_EQ(ui->editSmoothing->text(), "0.035");
        EXPECT_EQ(ui->editWindow->text(), "7");
        EXPECT_EQ(ui->editThinning->text(), "1");
        EXPECT_TRUE(ui->checkHysteresis->isChecked());
        EXPECT_EQ(ui->editSigma->text(), "1");
        ExpectEnabledFor(ui, false);
        Click(ui->buttonCancel);
    }));
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(DetectorOptions, SwitchingToCannyShowsItsThresholdsAndOkMakesItTheChosenOne)
{
    EXPECT_TRUE(RunOptions([](CDetectorDlg*, Ui::DetectorDlg* ui) {
        // The list starts on its second item, so one Up reaches Canny. The change refills the
        // shared threshold edits from Canny's prototype, giving 3 and 5 in place of 22.000 and
        // 20.000.
        QTest::keyClick(ui->comboDetector, Qt::Key_Up);
        ASSERT_EQ(ui->comboDetector->currentText(), "Canny");
        EXPECT_EQ(ui->editHigh->text(), "3");
        EXPECT_EQ(ui->editLow->text(), "5");
        ExpectEnabledFor(ui, true);
        Type(ui->editSigma, "2.5");
        Type(ui->editHigh, "40");
        Click(ui->buttonOk);
    }));
    EXPECT_EQ(g_bCannySelected, 1);
    EXPECT_FLOAT_EQ(g_cannyPrototype.m_fSigma, 2.5f);
    EXPECT_EQ(g_cannyPrototype.m_nHigh, 40);
    // Only sigma and the high threshold were typed, so the low one goes back as it was shown.
    EXPECT_EQ(g_cannyPrototype.m_nLow, 5);

    // The next opening starts on Canny with what was stored.
    EXPECT_FALSE(RunOptions([](CDetectorDlg*, Ui::DetectorDlg* ui) {
        EXPECT_EQ(ui->comboDetector->currentText(), "Canny");
        EXPECT_EQ(ui->editSigma->text(), "2.5");
        EXPECT_EQ(ui->editHigh->text(), "40");
        ExpectEnabledFor(ui, true);
        // Going back to Shen-Castan replaces the shown 40 with that detector's own threshold.
        QTest::keyClick(ui->comboDetector, Qt::Key_Down);
        EXPECT_EQ(ui->editHigh->text(), "22.000");
        ExpectEnabledFor(ui, false);
        Click(ui->buttonCancel);
    }));
    // Moving the list and cancelling does not touch the stored choice, which is still Canny from
    // the first round.
    EXPECT_EQ(g_bCannySelected, 1);
}

// Every control of the parameters, each time the list changes: the shown detector's own
// controls work, the other's do not (their arrows step nothing), the thresholds serve both.
TEST_F(DetectorOptions, EachDetectorShownEnablesItsOwnControlsAndTheThresholdsAlways)
{
    RunOptions([](CDetectorDlg*, Ui::DetectorDlg* ui) {
        // BOTH marks the threshold controls, which stay enabled whichever detector is shown.
        enum Owner { CANNY, SHEN, BOTH };
        const std::pair<QWidget*, Owner> controls[] = {
            {ui->labelSigma, CANNY},     {ui->editSigma, CANNY},      {ui->upDownSigma, CANNY},
            {ui->labelHigh, BOTH},       {ui->editHigh, BOTH},        {ui->upDownHigh, BOTH},
            {ui->labelLow, BOTH},        {ui->editLow, BOTH},         {ui->upDownLow, BOTH},
            {ui->checkHysteresis, SHEN}, {ui->labelRatio, SHEN},      {ui->editRatio, SHEN},
            {ui->upDownRatio, SHEN},     {ui->labelSmoothing, SHEN},  {ui->editSmoothing, SHEN},
            {ui->upDownSmoothing, SHEN}, {ui->labelWindow, SHEN},     {ui->editWindow, SHEN},
            {ui->upDownWindow, SHEN},    {ui->labelThinning, SHEN},   {ui->editThinning, SHEN},
            {ui->upDownThinning, SHEN},
        };
        // Start-up shows Shen-Castan; then the list is moved each way, as the user would.
        const std::pair<Qt::Key, bool> steps[] = {{Qt::Key_unknown, false}, {Qt::Key_Up, true}, {Qt::Key_Down, false}};
        // Key_unknown marks the opening state, where no key is sent. The last step returns to
        // Shen-Castan, so enabling is checked again after a change and not only at start-up.
        for (const auto& [key, canny] : steps) {
            if (key != Qt::Key_unknown)
                QTest::keyClick(ui->comboDetector, key);
            SCOPED_TRACE(canny ? "Canny" : "Shen-Castan");
            ASSERT_EQ(ui->comboDetector->currentIndex(), canny ? 0 : 1);
            for (const auto& [w, owner] : controls) {
                // Sigma with Shen-Castan shown compares true with false, so it is disabled; ratio
                // compares false with false, so it is enabled.
                const bool enabled = owner == BOTH || (owner == CANNY) == canny;
                EXPECT_EQ(w->isEnabled(), enabled) << w->objectName().toStdString();
                if (auto* upDown = qobject_cast<CUpDownCtrl*>(w)) {
                    const QString before = upDown->GetBuddy()->text();
                    // Up always has room here. Down would not: thinning starts at 1, so a second
                    // step down in the later Shen-Castan round would find it at 0 and leave the
                    // text unchanged.
                    Click(upDown->UpButton());
                    if (enabled)
                        EXPECT_NE(upDown->GetBuddy()->text(), before) << w->objectName().toStdString();
                    else
                        EXPECT_EQ(upDown->GetBuddy()->text(), before) << w->objectName().toStdString();
                }
            }
        }
        Click(ui->buttonCancel);
    });
}

TEST_F(DetectorOptions, OkStoresOnlyTheShownDetectorsValues)
{
    // Shen-Castan fields edited, then Canny confirmed: the Shen-Castan prototype keeps its own.
    EXPECT_TRUE(RunOptions([](CDetectorDlg*, Ui::DetectorDlg* ui) {
        // These edits are made while their fields are enabled, then dropped, because the detector
        // shown at OK is Canny.
        Type(ui->editWindow, "9");
        Type(ui->editRatio, "0.5");
        Click(ui->checkHysteresis);
        QTest::keyClick(ui->comboDetector, Qt::Key_Up);
        Click(ui->buttonOk);
    }));
    EXPECT_EQ(g_bCannySelected, 1);
    EXPECT_EQ(g_shenPrototype.m_nWindow, 7);
    EXPECT_DOUBLE_EQ(g_shenPrototype.m_dRatio, 0.99);
    EXPECT_EQ(g_shenPrototype.m_bHysteresis, 1);

    // Back to Shen-Castan: its values are stored and Canny's are left alone.
    EXPECT_TRUE(RunOptions([](CDetectorDlg*, Ui::DetectorDlg* ui) {
        Type(ui->editSigma, "3");
        // The list is moved before the thresholds are typed, since a change of detector refills
        // both of those edits and would wipe the 30 and 10.
        QTest::keyClick(ui->comboDetector, Qt::Key_Down);
        Type(ui->editHigh, "30");
        Type(ui->editLow, "10");
        Type(ui->editWindow, "11");
        Type(ui->editThinning, "2");
        Type(ui->editSmoothing, "1");
        Type(ui->editRatio, "0.75");
        Click(ui->checkHysteresis);
        // Enter in a field presses the default button.
        QTest::keyClick(ui->editLow, Qt::Key_Return);
    }));
    EXPECT_EQ(g_bCannySelected, 0);
    EXPECT_DOUBLE_EQ(g_shenPrototype.m_dHigh, 30.0);
    EXPECT_DOUBLE_EQ(g_shenPrototype.m_dLow, 10.0);
    EXPECT_EQ(g_shenPrototype.m_nWindow, 11);
    EXPECT_EQ(g_shenPrototype.m_nThinning, 2);
    EXPECT_DOUBLE_EQ(g_shenPrototype.m_dSmoothing, 1.0);
    EXPECT_DOUBLE_EQ(g_shenPrototype.m_dRatio, 0.75);
    EXPECT_EQ(g_shenPrototype.m_bHysteresis, 0);
    // The 3 typed for sigma was valid but belonged to the detector no longer shown, so Canny keeps
    // 1.
    EXPECT_FLOAT_EQ(g_cannyPrototype.m_fSigma, 1.0f);
}

TEST_F(DetectorOptions, CancelInAnyFormChangesNothing)
{
    // Four ways out: the button, Escape, closing the window, and Enter while Cancel has the focus.
    // The last must not press OK, even though OK is the default button.
    const std::function<void(CDetectorDlg*)> ways[] = {
        [](CDetectorDlg* dlg) { Click(dlg->Form()->buttonCancel); },
        [](CDetectorDlg* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); },
        [](CDetectorDlg* dlg) { dlg->close(); },
        // A focused push button is the one Enter presses, as in every dialog of the desktop.
        [](CDetectorDlg* dlg) {
            dlg->Form()->buttonCancel->setFocus(Qt::TabFocusReason);
            QTest::keyClick(dlg->Form()->buttonCancel, Qt::Key_Return);
        },
    };
    for (const auto& cancel : ways) {
        EXPECT_FALSE(RunOptions([&](CDetectorDlg* dlg, Ui::DetectorDlg* ui) {
            // Fields of both detectors and the list itself are changed first, so a value stored
            // too early would show up in one of the globals.
            Type(ui->editWindow, "3");
            Type(ui->editHigh, "50");
            QTest::keyClick(ui->comboDetector, Qt::Key_Up);
            Type(ui->editSigma, "4");
            cancel(dlg);
            // Checked inside the script, because RunOptions would reject a dialog left open and so
            // hide a way of cancelling that did not work.
            EXPECT_FALSE(dlg->isVisible());
        }));
        EXPECT_EQ(g_bCannySelected, 0);
        EXPECT_FLOAT_EQ(g_cannyPrototype.m_fSigma, 1.0f);
        EXPECT_EQ(g_cannyPrototype.m_nHigh, 3);
        EXPECT_EQ(g_shenPrototype.m_nWindow, 7);
        EXPECT_DOUBLE_EQ(g_shenPrototype.m_dHigh, 22.0);
    }
}

// Sigma is read and range-checked on every OK, whichever detector is shown, so a bad value left
// behind in the disabled field still blocks the dialog.
TEST_F(DetectorOptions, SigmaOutOfRangeIsRefusedEvenWhenShenCastanIsShown)
{
    EXPECT_TRUE(RunOptions([&](CDetectorDlg* dlg, Ui::DetectorDlg* ui) {
        QTest::keyClick(ui->comboDetector, Qt::Key_Up);
        // Typed while Canny is shown, because the edit takes no keys once Shen-Castan disables it.
        Type(ui->editSigma, "300");
        QTest::keyClick(ui->comboDetector, Qt::Key_Down);
        Click(ui->buttonOk);
        EXPECT_TRUE(dlg->isVisible());
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().text, "Introduzca un número entre 0 y 255.");
        EXPECT_EQ(ui->editSigma->selectedText(), "300");
        // Put right, the same dialog is confirmed.
        QTest::keyClick(ui->comboDetector, Qt::Key_Up);
        // 255 is the upper limit and is itself accepted. Canny is the shown detector this time, so
        // the value is also stored.
        Type(ui->editSigma, "255");
        Click(ui->buttonOk);
        EXPECT_FALSE(dlg->isVisible());
    }));
    // The list of boxes was not cleared in between, so a count of 1 means the second OK raised no
    // message.
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_FLOAT_EQ(g_cannyPrototype.m_fSigma, 255.0f);
}

struct BadField {
    bool canny;           // detector shown when OK is pressed
    const char* field;    // object name of the edit
    const char* text;     // put in by the program: digits-only edits show any text
    const char* message;
};

// The same threshold edit is read by the shown detector's type: "22.000" is a fault under Canny,
// whose thresholds are whole numbers, while under Shen-Castan a bad threshold gets the message for
// real numbers.
TEST_F(DetectorOptions, EachBadFieldKeepsTheDialogOpenWithItsMessageAndSelection)
{
    const BadField cases[] = {
        {false, "editThinning", "1.5", "Introduzca un número entero."},
        {false, "editWindow", "", "Introduzca un número entero."},
        {true, "editHigh", "22.000", "Introduzca un número entero."},
        {true, "editLow", "x", "Introduzca un número entero."},
        {false, "editHigh", "alto", "Introduzca un número."},
        {false, "editLow", "1,5", "Introduzca un número."},
        {false, "editRatio", "0.9.9", "Introduzca un número."},
        {false, "editSmoothing", "-", "Introduzca un número."},
        {true, "editSigma", "uno", "Introduzca un número."},
        {true, "editRatio", "?", "Introduzca un número."}, // read although disabled
    };
    // The dialog is cancelled and reopened for each row, so one row's bad text cannot reach the
    // next.
    for (const auto& c : cases) {
        boxes.Clear();
        EXPECT_FALSE(RunOptions([&](CDetectorDlg* dlg, Ui::DetectorDlg* ui) {
            if (c.canny)
                QTest::keyClick(ui->comboDetector, Qt::Key_Up);
            auto* edit = dlg->findChild<QLineEdit*>(c.field);
            ASSERT_TRUE(edit);
            // setText passes by the filter on typed characters, which would otherwise never let
            // "x" or "alto" into a digits-only edit.
            edit->setText(QString::fromUtf8(c.text));
            Click(ui->buttonOk);
            EXPECT_TRUE(dlg->isVisible()) << c.field;
            ASSERT_EQ(boxes.Count(), 1) << c.field;
            EXPECT_EQ(boxes.Last().text, QString::fromUtf8(c.message)) << c.field;
            EXPECT_EQ(edit->selectedText(), edit->text()) << c.field;
            // A disabled edit cannot take the focus. This skips the ratio row under Canny, where
            // only the message and the selection are checked.
            if (edit->isEnabled()) {
                EXPECT_EQ(dlg->focusWidget(), edit) << c.field;
            }
            Click(ui->buttonCancel);
        }));
    }
    // No row was confirmed, so choice and prototypes are still at their start values.
    EXPECT_EQ(g_bCannySelected, 0);
    EXPECT_EQ(g_shenPrototype.m_nThinning, 1);
}

// With every field wrong, OK names them one at a time in the order the values are read; each
// one put right lets the next be found, and the last one mended lets the dialog close.
TEST_F(DetectorOptions, SeveralBadFieldsAreReportedOneByOneInTheOrderTheyAreRead)
{
    EXPECT_TRUE(RunOptions([&](CDetectorDlg* dlg, Ui::DetectorDlg* ui) {
        struct Step {
            QLineEdit* edit;
            const char* message;
            const char* good;
        };
        // This is the order in which the values are read, not the order on the screen:
        // whole-number fields before the real ones, with the two thresholds last. The good texts
        // differ from the defaults, so the final checks show that they were stored.
        const Step order[] = {
            {ui->editSigma, "Introduzca un número.", "2"},
            {ui->editThinning, "Introduzca un número entero.", "3"},
            {ui->editWindow, "Introduzca un número entero.", "9"},
            {ui->editRatio, "Introduzca un número.", "0.5"},
            {ui->editSmoothing, "Introduzca un número.", "0.25"},
            {ui->editHigh, "Introduzca un número.", "30"},
            {ui->editLow, "Introduzca un número.", "10"},
        };
        // Every field is spoiled before the first OK, so the order of the reports cannot come from
        // the order of mending.
        for (const Step& k : order)
            k.edit->setText("?");
        // Each pass presses OK once, expects exactly one box for the field whose turn it is, and
        // mends it so that the next pass gets one field further.
        for (const Step& k : order) {
            const std::string field = k.edit->objectName().toStdString();
            boxes.Clear();
            Click(ui->buttonOk);
            ASSERT_TRUE(dlg->isVisible()) << field;
            ASSERT_EQ(boxes.Count(), 1) << field;
            EXPECT_EQ(boxes.Last().text, QString::fromUtf8(k.message)) << field;
            EXPECT_EQ(k.edit->selectedText(), "?") << field << " is not the one reported";
            k.edit->setText(k.good);
        }
        // Cleared because the box from the last faulty field is still recorded; the OK that
        // follows must add none.
        boxes.Clear();
        Click(ui->buttonOk);
        EXPECT_EQ(boxes.Count(), 0);
        EXPECT_FALSE(dlg->isVisible());
    }));
    EXPECT_EQ(g_shenPrototype.m_nThinning, 3);
    EXPECT_EQ(g_shenPrototype.m_nWindow, 9);
    EXPECT_DOUBLE_EQ(g_shenPrototype.m_dRatio, 0.5);
    EXPECT_DOUBLE_EQ(g_shenPrototype.m_dSmoothing, 0.25);
    EXPECT_DOUBLE_EQ(g_shenPrototype.m_dHigh, 30.0);
    EXPECT_DOUBLE_EQ(g_shenPrototype.m_dLow, 10.0);
}

TEST_F(DetectorOptions, ValuesWithoutARangeAreTakenAsTheyParse)
{
    EXPECT_TRUE(RunOptions([](CDetectorDlg*, Ui::DetectorDlg* ui) {
        // Set by the program, since the digits-only edits would drop the minus sign and the "e" if
        // they were typed. OK applies no limits to these three: -4 and 250 are stored, and "1e3"
        // becomes 1000.
        ui->editWindow->setText("-4");
        ui->editRatio->setText("250");
        ui->editHigh->setText("1e3");
        Click(ui->buttonOk);
    }));
    EXPECT_EQ(g_shenPrototype.m_nWindow, -4);
    EXPECT_DOUBLE_EQ(g_shenPrototype.m_dRatio, 250.0);
    EXPECT_DOUBLE_EQ(g_shenPrototype.m_dHigh, 1000.0);
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(DetectorOptions, DigitsOnlyFieldsRefuseTypedNonDigits)
{
    RunOptions([](CDetectorDlg*, Ui::DetectorDlg* ui) {
        // Of the five keys only the digits 1 and 2 get through. The filter drops single characters
        // and does not refuse the entry as a whole.
        for (QLineEdit* e : {ui->editHigh, ui->editLow, ui->editSmoothing, ui->editWindow, ui->editThinning}) {
            Type(e, "1a.2-");
            EXPECT_EQ(e->text(), "12") << e->objectName().toStdString();
        }
        // Ratio has no such filter, so the same keys arrive unchanged and a bad text is found only
        // at OK.
        for (QLineEdit* e : {ui->editRatio}) {
            Type(e, "1a.2-");
            EXPECT_EQ(e->text(), "1a.2-");
        }
        // A dead key (´ then a on a Spanish keyboard) arrives as an input method commit.
        const auto commit = [](QLineEdit* e, const QString& text) {
            e->setFocus(Qt::OtherFocusReason);
            // A commit carries its text in an input method event and not as key presses, so a
            // filter on keys alone would miss it.
            QInputMethodEvent event(QString(), {});
            event.setCommitString(text);
            QApplication::sendEvent(e, &event);
        };
        for (QLineEdit* e : {ui->editHigh, ui->editLow, ui->editSmoothing, ui->editWindow, ui->editThinning}) {
            e->setText("7");
            commit(e, QString::fromUtf8("á"));
            // The accented letter is cut out of the middle and both digits stay: "7", then nothing
            // from the first commit, then "34" gives "734".
            commit(e, QString::fromUtf8("3é4"));
            EXPECT_EQ(e->text(), "734") << e->objectName().toStdString();
        }
        ui->editRatio->setText("7");
        commit(ui->editRatio, QString::fromUtf8("á"));
        EXPECT_EQ(ui->editRatio->text(), QString::fromUtf8("7á"));
        // Sigma takes anything typed once Canny is shown.
        QTest::keyClick(ui->comboDetector, Qt::Key_Up);
        Type(ui->editSigma, "0.5x");
        EXPECT_EQ(ui->editSigma->text(), "0.5x");
        Click(ui->buttonCancel);
    });
}

TEST_F(DetectorOptions, UpDownArrowsStepWholeNumbersWithinZeroToHundred)
{
    RunOptions([](CDetectorDlg*, Ui::DetectorDlg* ui) {
        // A real number in the edit is not a position: the arrows go on from their own (0).
        ASSERT_EQ(ui->editHigh->text(), "22.000");
        Click(ui->upDownHigh->UpButton());
        EXPECT_EQ(ui->editHigh->text(), "1");
        Click(ui->upDownHigh->UpButton());
        EXPECT_EQ(ui->editHigh->text(), "2");

        // The arrow keys work from within the edit as well and start from the number shown there:
        // 7 to 8, then back through 7 to 6.
        QTest::keyClick(ui->editWindow, Qt::Key_Up);
        EXPECT_EQ(ui->editWindow->text(), "8");
        QTest::keyClick(ui->editWindow, Qt::Key_Down);
        QTest::keyClick(ui->editWindow, Qt::Key_Down);
        EXPECT_EQ(ui->editWindow->text(), "6");

        // At either end a step beyond the limit leaves the text as it is: 0 stays 0 going down and
        // 100 stays 100 going up.
        ui->editThinning->setText("0");
        Click(ui->upDownThinning->DownButton());
        EXPECT_EQ(ui->editThinning->text(), "0");
        ui->editThinning->setText("100");
        Click(ui->upDownThinning->UpButton());
        EXPECT_EQ(ui->editThinning->text(), "100");

        // Out of range: the arrows keep their own position.
        ui->editThinning->setText("500");
        // The arrows last stood at 100, so one step down gives 99 and not 499.
        Click(ui->upDownThinning->DownButton());
        EXPECT_EQ(ui->editThinning->text(), "99");

        Type(ui->editRatio, "0.99");
        // 0.99 is no whole number, so the step counts from the arrows' own 0 and gives 1.
        Click(ui->upDownRatio->UpButton());
        EXPECT_EQ(ui->editRatio->text(), "1");

        // An emptied field counts as 0, wherever the arrows stood before.
        ASSERT_EQ(ui->editWindow->text(), "6");
        ui->editWindow->clear();
        QTest::keyClick(ui->editWindow, Qt::Key_Up);
        EXPECT_EQ(ui->editWindow->text(), "1");
        Click(ui->buttonCancel);
    });
}

TEST_F(DetectorOptions, ClickingTheArrowsHandsTheKeyboardToTheirEdit)
{
    // Left on the list, the next arrow key would change the detector and throw away the thresholds.
    EXPECT_TRUE(RunOptions([](CDetectorDlg* dlg, Ui::DetectorDlg* ui) {
        // The focus starts on the list, the place where a following arrow key would do the harm.
        ui->comboDetector->setFocus(Qt::OtherFocusReason);
        Click(ui->upDownWindow->UpButton());
        EXPECT_EQ(ui->editWindow->text(), "8");
        EXPECT_EQ(dlg->focusWidget(), ui->editWindow);
        // Sent to whichever widget now has the focus, as a real key would be. The window goes from
        // 8 to 9 and the list stays on Shen-Castan.
        QTest::keyClick(dlg->focusWidget(), Qt::Key_Up);
        EXPECT_EQ(ui->editWindow->text(), "9");
        EXPECT_EQ(ui->comboDetector->currentText(), "Shen-Castan (ISEF)");

        // The focus also has to move when it starts in another edit, not just when it leaves the
        // list.
        ui->editHigh->setFocus(Qt::OtherFocusReason);
        Click(ui->upDownThinning->DownButton());
        EXPECT_EQ(ui->editThinning->text(), "0");
        EXPECT_EQ(dlg->focusWidget(), ui->editThinning);
        Click(ui->buttonOk);
    }));
    EXPECT_EQ(g_bCannySelected, 0);
    EXPECT_EQ(g_shenPrototype.m_nWindow, 9);
    EXPECT_EQ(g_shenPrototype.m_nThinning, 0);
}

TEST_F(DetectorOptions, ADecimalCommaIsRefusedAndThePointFormIsTypedOverIt)
{
    struct Case {
        bool canny;
        const char* field;
        const char* comma;
        const char* point;
    };
    // The order matters. The first case confirms Canny, so the second dialog opens on Canny and
    // its Down key brings back Shen-Castan; from an opening on Shen-Castan, Down would have
    // nowhere to go.
    const Case cases[] = {{true, "editSigma", "1,5", "1.5"}, {false, "editRatio", "0,5", "0.5"}};
    for (const auto& c : cases) {
        boxes.Clear();
        EXPECT_TRUE(RunOptions([&](CDetectorDlg* dlg, Ui::DetectorDlg* ui) {
            QTest::keyClick(ui->comboDetector, c.canny ? Qt::Key_Up : Qt::Key_Down);
            auto* edit = dlg->findChild<QLineEdit*>(c.field);
            ASSERT_TRUE(edit);
            Type(edit, c.comma);
            Click(ui->buttonOk);
            ASSERT_TRUE(dlg->isVisible()) << c.field;
            EXPECT_EQ(boxes.Texts(), QStringList{"Introduzca un número."});
            ASSERT_EQ(dlg->focusWidget(), edit);
            // The whole bad text is selected, so what is typed next replaces it.
            QTest::keyClicks(edit, c.point);
            EXPECT_EQ(edit->text(), c.point);
            Click(ui->buttonOk);
            EXPECT_FALSE(dlg->isVisible()) << c.field;
        }));
    }
    EXPECT_FLOAT_EQ(g_cannyPrototype.m_fSigma, 1.5f);
    EXPECT_DOUBLE_EQ(g_shenPrototype.m_dRatio, 0.5);
    EXPECT_EQ(g_bCannySelected, 0);
    // Cleared at the start of each case, so this is the second case's one refusal; its corrected
    // value raised no further box.
    EXPECT_EQ(boxes.Count(), 1);
}

TEST_F(DetectorOptions, ConfirmedValuesReachTheNextRunsDetectorAndItsDescription)
{
    // Made while the defaults are still in place, to show later that confirming new options leaves
    // an existing detector alone.
    std::unique_ptr<CEdgeDetector> before(CreateChosenDetector());
    EXPECT_TRUE(RunOptions([](CDetectorDlg*, Ui::DetectorDlg* ui) {
        Type(ui->editHigh, "30");
        Type(ui->editLow, "12");
        Type(ui->editRatio, "0.8");
        Type(ui->editSmoothing, "1");
        Type(ui->editWindow, "9");
        Type(ui->editThinning, "2");
        QTest::keyClick(ui->checkHysteresis, Qt::Key_Space);
        Click(ui->buttonOk);
    }));
    // A detector made before the change keeps the values it was made with.
    auto* old = static_cast<CShen*>(before.get());
    EXPECT_EQ(old->m_nWindow, 7);
    EXPECT_DOUBLE_EQ(old->m_dHigh, 22.0);

    std::unique_ptr<CEdgeDetector> shenRun(CreateChosenDetector());
    // The name has to be confirmed before the unchecked cast below, which would be undefined on
    // the other class.
    ASSERT_EQ(shenRun->GetName(), std::string("Shen-Castan (ISEF)"));
    auto* shen = static_cast<CShen*>(shenRun.get());
    EXPECT_DOUBLE_EQ(shen->m_dHigh, 30.0);
    EXPECT_DOUBLE_EQ(shen->m_dLow, 12.0);
    EXPECT_DOUBLE_EQ(shen->m_dRatio, 0.8);
    EXPECT_DOUBLE_EQ(shen->m_dSmoothing, 1.0);
    EXPECT_EQ(shen->m_nWindow, 9);
    EXPECT_EQ(shen->m_nThinning, 2);
    EXPECT_EQ(shen->m_bHysteresis, 0);
    QString text;
    shenRun->GetDescription(text);
    // The description writes whole thresholds without decimals, "12" and "30", unlike the dialog,
    // which shows the same values as "12.000" and "30.000".
    EXPECT_EQ(text, "Thresh. bajo: 12, thresh. alto: 30");

    EXPECT_TRUE(RunOptions([](CDetectorDlg*, Ui::DetectorDlg* ui) {
        // What was confirmed is what the dialog shows next time.
        EXPECT_EQ(ui->editHigh->text(), "30.000");
        EXPECT_EQ(ui->editLow->text(), "12.000");
        EXPECT_EQ(ui->editRatio->text(), "0.8");
        EXPECT_EQ(ui->editSmoothing->text(), "1");
        EXPECT_EQ(ui->editWindow->text(), "9");
        EXPECT_EQ(ui->editThinning->text(), "2");
        EXPECT_FALSE(ui->checkHysteresis->isChecked());
        // Canny's values are typed after the list has moved, because the move refills the
        // thresholds.
        QTest::keyClick(ui->comboDetector, Qt::Key_Up);
        Type(ui->editSigma, "2.25");
        Type(ui->editHigh, "40");
        Type(ui->editLow, "8");
        Click(ui->buttonOk);
    }));
    std::unique_ptr<CEdgeDetector> cannyRun(CreateChosenDetector());
    ASSERT_EQ(cannyRun->GetName(), std::string("Canny"));
    auto* canny = static_cast<CCanny*>(cannyRun.get());
    EXPECT_FLOAT_EQ(canny->m_fSigma, 2.25f);
    EXPECT_EQ(canny->m_nHigh, 40);
    EXPECT_EQ(canny->m_nLow, 8);
    cannyRun->GetDescription(text);
    // Only the opening and the presence of sigma are fixed; the wording around sigma is left free.
    EXPECT_TRUE(text.startsWith("Thresh. bajo: 8, thresh. alto: 40")) << text.toStdString();
    EXPECT_TRUE(text.contains("2.25")) << text.toStdString();
    EXPECT_EQ(boxes.Count(), 0);
}

// Under a decimal comma the dialog still shows and reads the point forms it shows everywhere
// ("22.000" is twenty-two, not twenty-two thousand), refuses the comma as it does under C, and
// the detector's description keeps the point.
TEST_F(DetectorOptions, UnderADecimalCommaLocaleNumbersShowAndReadAsUnderC)
{
    // Depends on the locales installed on the machine, so the test is skipped, not failed, where
    // there is none with a decimal comma.
    const QStringList locales = UserLocale::CommaLocales();
    if (locales.isEmpty())
        GTEST_SKIP() << UserLocale::Missing();
    for (const QString& name : locales) {
        SCOPED_TRACE(name.toStdString());
        // The fixture resets only around the whole test, so each locale after the first needs its
        // own reset to find the defaults and an empty list of boxes.
        ResetDetectorOptions();
        boxes.Clear();
        const UserLocale locale(name.toLatin1().constData());
        // Without this check a locale that failed to install would let every expectation below
        // pass under the decimal point.
        ASSERT_TRUE(locale.Installed() && UserLocale::DecimalComma());
        EXPECT_TRUE(RunOptions([&](CDetectorDlg* dlg, Ui::DetectorDlg* ui) {
            EXPECT_EQ(ui->editHigh->text(), "22.000");
            EXPECT_EQ(ui->editLow->text(), "20.000");
            EXPECT_EQ(ui->editRatio->text(), "0.99");
            EXPECT_EQ(ui->editSmoothing->text(), "0.035");
            EXPECT_EQ(ui->editSigma->text(), "1");
            Type(ui->editRatio, "0,5");
            Click(ui->buttonOk);
            ASSERT_TRUE(dlg->isVisible());
            EXPECT_EQ(boxes.Texts(), QStringList{"Introduzca un número."});
            EXPECT_EQ(dlg->focusWidget(), ui->editRatio);
            // The point is the decimal point here too, never a thousands separator.
            Type(ui->editRatio, "1.000");
            Click(ui->buttonOk);
            EXPECT_FALSE(dlg->isVisible());
        }));
        // Read as one. Had the point been taken as a thousands separator, the ratio would be 1000.
        EXPECT_DOUBLE_EQ(g_shenPrototype.m_dRatio, 1.0);

        EXPECT_TRUE(RunOptions([&](CDetectorDlg*, Ui::DetectorDlg* ui) {
            EXPECT_EQ(ui->editRatio->text(), "1");
            // A valid ratio typed just before switching to Canny. It must be dropped at OK, so the
            // ratio checked afterwards is still 1.0 from the first dialog.
            Type(ui->editRatio, "0.25");
            QTest::keyClick(ui->comboDetector, Qt::Key_Up);
            Type(ui->editSigma, "1.5");
            Click(ui->buttonOk);
        }));
        EXPECT_FLOAT_EQ(g_cannyPrototype.m_fSigma, 1.5f);
        EXPECT_DOUBLE_EQ(g_shenPrototype.m_dRatio, 1.0) << "Canny was shown: Shen's fields stay";
        // Canny is the chosen detector here, so the description carries the sigma just confirmed.
        std::unique_ptr<CEdgeDetector> run(CreateChosenDetector());
        QString text;
        run->GetDescription(text);
        EXPECT_TRUE(text.contains("1.5") && !text.contains("1,5")) << text.toStdString();
        // The one box is the refusal of "0,5"; neither the point forms nor the second dialog added
        // another.
        EXPECT_EQ(boxes.Count(), 1);
    }
}

// The prototype is changed after the detector is made: the detector keeps 13 while the prototype
// goes to 5, so options edited during a run cannot alter it.
TEST_F(DetectorOptions, EachRunGetsAPrivateCopyOfTheChosenPrototype)
{
    g_shenPrototype.m_nWindow = 13;
    std::unique_ptr<CEdgeDetector> shen(CreateChosenDetector());
    ASSERT_EQ(shen->GetName(), std::string("Shen-Castan (ISEF)"));
    g_shenPrototype.m_nWindow = 5;
    EXPECT_EQ(static_cast<CShen*>(shen.get())->m_nWindow, 13);
    // A new detector has no progress window attached.
    EXPECT_TRUE(shen->m_hWndProgress.IsNull());

    // The choice is tested for being nonzero, not for being equal to 1.
    g_bCannySelected = 2; // any nonzero value names Canny
    g_cannyPrototype.m_nHigh = 77;
    std::unique_ptr<CEdgeDetector> canny(CreateChosenDetector());
    ASSERT_EQ(canny->GetName(), std::string("Canny"));
    EXPECT_EQ(static_cast<CCanny*>(canny.get())->m_nHigh, 77);
}

} // namespace
