#pragma once
// The modeless progress and report window of a view's recognition runs. The object lives with
// its view; its window exists from Start until the end of a run (or longer, when the user chose
// to keep it). The detector reports to Handle() from its worker thread.

#include "platform/core/WindowHandle.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;
class QProgressBar;
class QPlainTextEdit;
class QPushButton;

class CProgressDlg {
public:
    CProgressDlg();
    // Destroys the window. A worker still reporting is told to stop: nobody watches any more.
    ~CProgressDlg();
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    // The longest text one report line carries; longer texts are cut there.
    static constexpr int MAX_LINE = 97;

    void Start(QWidget* owner, const QString& caption);
    void Reset();
    void AddLine(const QString& text);
    // AddLine with prefix + text for each text, in order, as one insertion into the report: a
    // line at a time, every insertion lays out and scrolls the report again.
    void AddLines(const QStringList& texts, const QString& prefix = QString());
    void SetPercent(int percent);
    void EndRun();

    LRESULT OnProgressMessage(WPARAM percent, LPARAM text);
    void OnCancelRun();
    void OnKeepToggle();
    void OnCancel();

    CWindowHandle Handle() const { return m_owner.Handle(); }
    // From now on a worker reporting here is told to stop.
    void CloseHandle();
    // Null while the window does not exist.
    QDialog* GetWindow() const;
    QPushButton* KeepButton() const;
    QPushButton* CancelButton() const;
    QString ReportText() const;

    bool m_bKeepOpen = false;
    bool m_bCancelRequested = false;
    // Called when Cancel is pressed during the run, besides the answer the next progress report
    // gets; EndRun drops it.
    std::function<void()> m_onCancelRun;
    QPointer<QProgressBar> m_progress;
    QPointer<QPlainTextEdit> m_report;

private:
    void DestroyWindow();
    void AppendToReport(const QString& lines);

    QPointer<QDialog> m_pWnd;
    CWindowHandleOwner m_owner;
};
