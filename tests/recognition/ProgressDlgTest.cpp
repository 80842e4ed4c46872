/*
 * Drives CProgressDlg through its runs and checks the window, the report and the two flags it
 * leaves behind. Start opens a window or reuses the one that is there, progress messages and added
 * lines then change the bar and the report, and EndRun keeps or destroys the window as m_bKeepOpen
 * says. A cancel only sets m_bCancelRequested, which reaches the sender as the answer to its next
 * progress message. Hiding the window neither cancels nor destroys it. The last test sends from a
 * second thread, through a handle that outlives the dialog.
 */
#include "workspace/CProgressDlg.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QGroupBox>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

class ProgressDialog : public ::testing::Test {
protected:
    ProgressDialog() { owner.resize(200, 100); owner.show(); }
    // Splits the report at its line breaks and drops one empty piece at the end, so a final break
    // does not count as a line and an empty report gives an empty list. Empty lines further up are
    // kept.
    QStringList Lines() const
    {
        QStringList lines = dlg.ReportText().split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Declared before dlg and so destroyed after it: the dialog goes while the parent of its
    // window still exists.
    QWidget owner;
    CProgressDlg dlg;
};

TEST_F(ProgressDialog, StartShowsTheFormWithTheCaptionAndAnEmptyReport)
{
    EXPECT_EQ(dlg.GetWindow(), nullptr);
    dlg.Start(&owner, "Img1.bmp");
    QDialog* wnd = dlg.GetWindow();
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(wnd->isVisible());
    // The window does not block its owner during a run.
    EXPECT_FALSE(wnd->isModal());
    EXPECT_EQ(wnd->windowTitle(), "Img1.bmp");
    EXPECT_EQ(wnd->parentWidget(), &owner);
    EXPECT_EQ(dlg.KeepButton()->text(), "&Mantener");
    EXPECT_EQ(dlg.CancelButton()->text(), "&Cancelar");
    EXPECT_TRUE(dlg.CancelButton()->isDefault());
    EXPECT_EQ(wnd->findChild<QGroupBox*>()->title(), "Progreso");
    EXPECT_EQ(wnd->findChild<QLabel*>()->text(), "Informe:");
    EXPECT_EQ(dlg.m_progress->minimum(), 0);
    EXPECT_EQ(dlg.m_progress->maximum(), 100);
    EXPECT_EQ(dlg.m_progress->value(), 0);
    EXPECT_TRUE(dlg.ReportText().isEmpty());
    // The report accepts typing, which is why later tests check that Enter and Tab leave no text
    // in it.
    EXPECT_FALSE(dlg.m_report->isReadOnly());
    EXPECT_FALSE(dlg.m_bKeepOpen);
    EXPECT_FALSE(dlg.m_bCancelRequested);
}

TEST_F(ProgressDialog, ProgressMessagesMoveTheBarAddLinesAndAnswerTheCancelRequest)
{
    dlg.Start(&owner, "x");
    const char* stage = "Suavizado gaussiano";
    // The first argument is the percentage, the second a pointer to the text of a new line; the
    // answer 0 tells the sender to go on.
    EXPECT_EQ(dlg.OnProgressMessage(30, reinterpret_cast<LPARAM>(stage)), 0);
    EXPECT_EQ(dlg.m_progress->value(), 30);
    // A null text moves the bar and adds no line.
    EXPECT_EQ(dlg.OnProgressMessage(45, 0), 0);
    EXPECT_EQ(dlg.m_progress->value(), 45);
    EXPECT_EQ(dlg.OnProgressMessage(500, reinterpret_cast<LPARAM>("Histéresis")), 0);
    EXPECT_EQ(dlg.m_progress->value(), 100);
    // Past what an int holds the bar is full too, not whatever the low bits say.
    if constexpr (sizeof(WPARAM) > sizeof(int)) {
        // The low 32 bits of this value are zero, so cutting it to an int would empty the bar. The
        // shift needs a WPARAM wider than 32 bits, hence the condition.
        EXPECT_EQ(dlg.OnProgressMessage(WPARAM(1) << 32, 0), 0);
        EXPECT_EQ(dlg.m_progress->value(), 100);
        // Moves the bar off 100, so that the full bar below can only come from the next message;
        // cut to an int, that one would read 20.
        dlg.SetPercent(45);
        EXPECT_EQ(dlg.OnProgressMessage((WPARAM(1) << 32) + 20, 0), 0);
        EXPECT_EQ(dlg.m_progress->value(), 100);
    }
    EXPECT_EQ(Lines(), (QStringList{"Suavizado gaussiano", "Histéresis"}));

    QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.m_bCancelRequested);
    EXPECT_TRUE(dlg.GetWindow()->isVisible()) << "cancelling does not close the window";
    // The answer turns to 1 once a cancel is requested, yet the message still moves the bar to 60.
    EXPECT_EQ(dlg.OnProgressMessage(60, 0), 1);

    // A new run forgets the request and clears the window it reuses.
    dlg.m_bKeepOpen = true;
    QDialog* first = dlg.GetWindow();
    // The bar has to stand above 0 here, or the check after Start would prove nothing.
    ASSERT_EQ(dlg.m_progress->value(), 60);
    dlg.Start(&owner, "y");
    EXPECT_EQ(dlg.GetWindow(), first);
    EXPECT_EQ(dlg.m_progress->value(), 0) << "the bar starts again from empty";
    EXPECT_EQ(dlg.OnProgressMessage(10, 0), 0);
    EXPECT_EQ(dlg.m_progress->value(), 10);
    EXPECT_TRUE(dlg.ReportText().isEmpty());
    EXPECT_EQ(first->windowTitle(), "y");
}

// Enter presses the focused button, as a dialog's push buttons take Enter while they have the
// keyboard; from the report (or with no button focused) it presses the default, "Cancelar".
TEST_F(ProgressDialog, EnterPressesTheFocusedButtonOrCancelsEscapeAndCloseOnlyHide)
{
    dlg.Start(&owner, "x");
    QDialog* wnd = dlg.GetWindow();
    wnd->activateWindow();
    ASSERT_TRUE(WaitFor([wnd] { return wnd->isActiveWindow(); }));

    // One key press: the widget that has the focus, the key, and the values expected in
    // m_bCancelRequested and m_bKeepOpen afterwards.
    struct Case {
        const char* focus;
        int key;
        bool cancels;
        bool keeps;
    };
    const Case cases[] = {
        {"report", Qt::Key_Return, true, false},
        {"report", Qt::Key_Enter, true, false},
        {"keep", Qt::Key_Return, false, true},
        {"keep", Qt::Key_Enter, false, true},
        {"cancel", Qt::Key_Return, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + (c.key == Qt::Key_Enter ? " Enter" : " Return"));
        dlg.Start(&owner, "x");
        ASSERT_EQ(dlg.GetWindow(), wnd);
        // Start clears the cancel request and the report but leaves the keep choice alone, so the
        // flag and its caption are put back by hand between cases.
        dlg.m_bKeepOpen = false;
        dlg.KeepButton()->setText("&Mantener");
        // The casts give the branches one common type, as the report and the buttons are different
        // widget classes.
        QWidget* target = std::string(c.focus) == "report" ? static_cast<QWidget*>(dlg.m_report.data())
            : std::string(c.focus) == "keep"             ? static_cast<QWidget*>(dlg.KeepButton())
                                                          : static_cast<QWidget*>(dlg.CancelButton());
        target->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitFor([target] { return QApplication::focusWidget() == target; }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(c.key));
        EXPECT_EQ(dlg.m_bCancelRequested, c.cancels);
        EXPECT_EQ(dlg.m_bKeepOpen, c.keeps);
        EXPECT_EQ(dlg.KeepButton()->text(), c.keeps ? "Cerrar auto." : "&Mantener");
        EXPECT_TRUE(dlg.ReportText().isEmpty()) << "Enter does not go into the report";
        EXPECT_TRUE(wnd->isVisible());
    }
    // Once the focus has left "Mantener", "Cancelar" is the default again.
    dlg.KeepButton()->setFocus(Qt::TabFocusReason);
    dlg.m_report->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(dlg.CancelButton()->isDefault());
    EXPECT_FALSE(dlg.KeepButton()->isDefault());

    // Tab goes on to the next control, as in any dialog; it is not typed into the report.
    dlg.Start(&owner, "x");
    dlg.m_report->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(dlg.m_report, Qt::Key_Tab);
    EXPECT_TRUE(dlg.ReportText().isEmpty());
    EXPECT_NE(QApplication::focusWidget(), dlg.m_report.data());

    dlg.Start(&owner, "x");
    QTest::keyClick(dlg.GetWindow(), Qt::Key_Escape);
    EXPECT_FALSE(dlg.GetWindow()->isVisible());
    // Hiding is not cancelling: the run goes on unseen.
    EXPECT_FALSE(dlg.m_bCancelRequested);
    ASSERT_TRUE(dlg.GetWindow()) << "hidden, not destroyed";

    // The next run shows a hidden window again.
    dlg.Start(&owner, "again");
    EXPECT_TRUE(dlg.GetWindow()->isVisible());
    // Closing the window from outside must behave as Escape did: hidden, still there, no cancel.
    dlg.GetWindow()->close();
    ASSERT_TRUE(dlg.GetWindow());
    EXPECT_FALSE(dlg.GetWindow()->isVisible());
    EXPECT_FALSE(dlg.m_bCancelRequested);
}

TEST_F(ProgressDialog, KeepButtonNamesTheModeAClickChoosesAndEndRunObeysIt)
{
    dlg.Start(&owner, "x");
    QTest::mouseClick(dlg.KeepButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.m_bKeepOpen);
    EXPECT_EQ(dlg.KeepButton()->text(), "Cerrar auto.");
    QTest::mouseClick(dlg.KeepButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.m_bKeepOpen);
    // After a click the caption comes back without the ampersand that a new window's "&Mantener"
    // has.
    EXPECT_EQ(dlg.KeepButton()->text(), "Mantener");
    // The third click leaves the keep mode on for the EndRun below.
    QTest::mouseClick(dlg.KeepButton(), Qt::LeftButton);

    // A QPointer turns null when its object is destroyed, so it can tell a kept window from a
    // destroyed one.
    QPointer<QDialog> kept = dlg.GetWindow();
    dlg.EndRun();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isVisible());
    dlg.Start(&owner, "second");
    EXPECT_EQ(dlg.GetWindow(), kept.data());
    EXPECT_TRUE(dlg.m_bKeepOpen) << "the user's choice stays with the window";
    EXPECT_EQ(dlg.KeepButton()->text(), "Cerrar auto.");

    QTest::mouseClick(dlg.KeepButton(), Qt::LeftButton);
    dlg.EndRun();
    EXPECT_FALSE(kept) << "closing by itself destroys the window";
    EXPECT_EQ(dlg.GetWindow(), nullptr);

    dlg.Start(&owner, "third");
    // The choice went with the destroyed window; a new one starts with closing by itself.
    EXPECT_FALSE(dlg.m_bKeepOpen);
    EXPECT_EQ(dlg.KeepButton()->text(), "&Mantener");
    dlg.EndRun();
    EXPECT_EQ(dlg.GetWindow(), nullptr);
    dlg.EndRun(); // nothing to destroy
}

TEST_F(ProgressDialog, NewLinesGoAtTheEndAndIntoView)
{
    dlg.Start(&owner, "x");
    for (int i = 0; i < 60; ++i)
        dlg.AddLine(QString::number(i));
    QScrollBar* bar = dlg.m_report->verticalScrollBar();
    // Without a scroll range every line would be in view anyway and the checks below would be
    // empty.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_GT(bar->value(), 0);
    // Blocks count from 0, so the sixtieth line is block 59.
    QTextCursor last(dlg.m_report->document()->findBlockByNumber(59));
    ASSERT_EQ(last.block().text(), "59");
    EXPECT_TRUE(dlg.m_report->viewport()->rect().contains(dlg.m_report->cursorRect(last)));
    // Wherever the user left the caret, the next line is appended at the end.
    QTextCursor cursor = dlg.m_report->textCursor();
    cursor.movePosition(QTextCursor::Start);
    dlg.m_report->setTextCursor(cursor);
    dlg.AddLine("fin");
    EXPECT_EQ(Lines().size(), 61);
    EXPECT_EQ(Lines().back(), "fin");
    EXPECT_EQ(Lines().front(), "0");
}

TEST_F(ProgressDialog, LongLinesAreCutToTheLineBuffer)
{
    dlg.Start(&owner, "x");
    // Exactly 97 characters, the longest line that is kept whole. The accented letter counts as
    // one, though it takes two bytes in UTF-8.
    const QString name97 = QString(96, QChar(u'a')) + QChar(u'é');
    dlg.AddLine(name97);
    dlg.AddLine("  " + QString(150, QChar(u'b')));
    // A character outside the basic plane is never split in two.
    dlg.AddLine(QString(96, QChar(u'c')) + QString::fromUtf8("\xF0\x9F\x98\x80") + "d");
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], name97);
    // The two leading spaces count towards the limit: 2 + 95 = 97.
    EXPECT_EQ(lines[1], "  " + QString(95, QChar(u'b')));
    // The emoji takes two UTF-16 units, the 97th and 98th. Only its first half would fit, so it is
    // dropped whole, and the "d" after it is lost too.
    EXPECT_EQ(lines[2], QString(96, QChar(u'c')));
    // The report breaks a line wider than itself at its edge, as an edit without horizontal
    // scrolling does: the whole line is in sight.
    QApplication::processEvents();
    EXPECT_EQ(dlg.m_report->horizontalScrollBar()->maximum(), 0);
    // Block 1 is the cut line of 97 characters, and it must be laid out over several rows.
    EXPECT_GT(dlg.m_report->document()->findBlockByNumber(1).layout()->lineCount(), 1);
}

// The names searched for go in as one block; each becomes the line AddLine makes of it.
TEST_F(ProgressDialog, AListOfLinesReadsAsTheSameLinesAddedOneByOne)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Lengths around the limit once the two spaces are added: 95 gives 97 and fits, 96 gives 98
    // and loses one character, and 94 plus the emoji would be cut between its two halves, leaving
    // 96.
    const QStringList names{
        "Cuadrado",
        "",
        QString(95, QChar(u'a')),       // with the two spaces: exactly a full line
        QString(96, QChar(u'b')),       // one character too many
        QString(94, QChar(u'c')) + emoji + "d", // the cut falls inside the character
        "Circulo",
    };
    // A second dialog gets the same lines through AddLine and serves as the reference.
    CProgressDlg one;
    for (CProgressDlg* d : {&dlg, &one}) {
        d->Start(&owner, "x");
        d->AddLine("Buscando:");
        // Wherever the user left the caret, the lines go at the end.
        QTextCursor cursor = d->m_report->textCursor();
        cursor.movePosition(QTextCursor::Start);
        d->m_report->setTextCursor(cursor);
    }
    dlg.AddLines(names, "  ");
    for (const QString& name : names)
        one.AddLine("  " + name);
    // Compares the raw text, so the line breaks have to agree as well as the lines.
    EXPECT_EQ(dlg.ReportText(), one.ReportText());
    const QStringList lines = Lines();
    // The heading and six names; the empty name still makes a line, of just the prefix.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "Buscando:");
    EXPECT_EQ(lines[1], "  Cuadrado");
    EXPECT_EQ(lines[2], "  ");
    EXPECT_EQ(lines[3], "  " + QString(95, QChar(u'a')));
    EXPECT_EQ(lines[4], "  " + QString(95, QChar(u'b')));
    EXPECT_EQ(lines[5], "  " + QString(94, QChar(u'c')));
    EXPECT_EQ(lines[6], "  Circulo");

    dlg.AddLines({}, "  ");
    EXPECT_EQ(dlg.ReportText(), one.ReportText()) << "an empty list adds nothing";
    // A single line after a block must start on its own line and not continue the last name.
    dlg.AddLine("Etapa");
    EXPECT_EQ(Lines().back(), "Etapa");
    EXPECT_EQ(Lines().size(), 8);
}

// A long list ends in view, as the last of its lines added one by one would.
TEST_F(ProgressDialog, TheEndOfALongListIsInView)
{
    QStringList names;
    for (int i = 0; i < 5000; ++i)
        names << QStringLiteral("Figura %1").arg(i);
    dlg.Start(&owner, "x");
    dlg.AddLine("Buscando:");
    dlg.AddLines(names, "  ");
    QApplication::processEvents();
    // The heading is block 0, so the 5000 names fill blocks 1 to 5000.
    QTextCursor last(dlg.m_report->document()->findBlockByNumber(5000));
    ASSERT_EQ(last.block().text(), "  Figura 4999");
    EXPECT_TRUE(dlg.m_report->viewport()->rect().contains(dlg.m_report->cursorRect(last)));
    // The caret's own position must be in view as well.
    EXPECT_TRUE(dlg.m_report->viewport()->rect().contains(dlg.m_report->cursorRect()));
    // QPlainTextEdit scrolls vertically in lines, not pixels, so a value above 4900 means the view
    // is near the end.
    EXPECT_GT(dlg.m_report->verticalScrollBar()->value(), 4900);
}

TEST_F(ProgressDialog, AWorkerReportingToADialogThatIsGoneIsToldToStop)
{
    // Held by pointer so that the dialog can be destroyed in mid-test while the handle lives on.
    auto owned = std::make_unique<CProgressDlg>();
    owned->Start(&owner, "x");
    const CWindowHandle h = owned->Handle();
    // The answers are 0 and 1, so -1 marks that none has come yet.
    std::atomic<LRESULT> live{-1};
    std::thread worker([&] { live = h.Send(WM_RECOG_PROGRESS, 20, reinterpret_cast<LPARAM>("Etapa")); });
    // The dialog belongs to this thread, so the worker's message is answered while this thread
    // waits here; joining first would leave each waiting for the other.
    const bool answered = WaitFor([&] { return live.load() != -1; });
    worker.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(live.load(), 0);
    EXPECT_EQ(owned->m_progress->value(), 20);
    QPointer<QDialog> wnd = owned->GetWindow();
    owned.reset();
    // Destroying the dialog object takes its window with it.
    EXPECT_FALSE(wnd);
    std::atomic<LRESULT> gone{-1};
    // Joined at once, with no wait in between: with the dialog gone, the answer must not depend on
    // this thread handling a message.
    std::thread([&] { gone = h.Send(WM_RECOG_PROGRESS, 30, 0); }).join();
    // The same 1 that a cancel gives, so a worker needs only one test to know it must stop.
    EXPECT_EQ(gone.load(), 1);
}

} // namespace
