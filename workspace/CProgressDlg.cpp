#include "workspace/CProgressDlg.h"

#include "ui_ProgressDlg.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>

#include <algorithm>
#include <set>

namespace {

class ProgressWindow : public QDialog {
public:
    ProgressWindow(CProgressDlg* dlg, QWidget* parent) : QDialog(parent), m_dlg(dlg)
    {
        m_ui.setupUi(this);
        setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        setModal(false);
        // Enter in the report presses the default button ("Cancelar"); a focused button takes
        // Enter itself, being auto-default.
        m_ui.report->installEventFilter(this);
        connect(m_ui.buttonCancelRun, &QPushButton::clicked, this, [this] { m_dlg->OnCancelRun(); });
        connect(m_ui.buttonKeep, &QPushButton::clicked, this, [this] { m_dlg->OnKeepToggle(); });
    }

    // Escape and the close box only hide the window: the run goes on.
    void reject() override { m_dlg->OnCancel(); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_ui.report && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_ui.buttonCancelRun->click();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }

    Ui::ProgressDlg m_ui;

private:
    CProgressDlg* m_dlg;
};

// The text of one report line as the line buffer holds it.
QString CutLine(const QString& text)
{
    QString line = text.left(CProgressDlg::MAX_LINE);
    if (line.size() < text.size() && !line.isEmpty() && line.back().isHighSurrogate())
        line.chop(1);
    return line;
}

// Every progress dialog alive (user-interface thread only). Leaving the program closes their
// handles at once, so that reporting runs stop even if some window outlives the event loop.
std::set<CProgressDlg*>& LiveDialogs()
{
    static std::set<CProgressDlg*> live;
    return live;
}

void WatchForQuit()
{
    static bool connected = false;
    if (connected || !QCoreApplication::instance())
        return;
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        for (CProgressDlg* dlg : LiveDialogs())
            dlg->CloseHandle();
    });
}

} // namespace

CProgressDlg::CProgressDlg()
    : m_owner([this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
          return message == WM_RECOG_PROGRESS ? OnProgressMessage(wParam, lParam) : 0;
      })
{
    m_owner.SetClosedAnswer(1);
    LiveDialogs().insert(this);
    WatchForQuit();
}

CProgressDlg::~CProgressDlg()
{
    LiveDialogs().erase(this);
    m_owner.Close();
    DestroyWindow();
}

void CProgressDlg::CloseHandle() { m_owner.Close(); }

void CProgressDlg::Start(QWidget* owner, const QString& caption)
{
    m_bCancelRequested = false;
    if (m_pWnd) {
        Reset();
    } else {
        auto* wnd = new ProgressWindow(this, owner);
        m_pWnd = wnd;
        m_progress = wnd->m_ui.progress;
        m_report = wnd->m_ui.report;
        m_bKeepOpen = false;
    }
    m_pWnd->setWindowTitle(caption);
    // A window the user hid comes back: whoever hid it still wants to see the next run.
    m_pWnd->show();
}

void CProgressDlg::Reset()
{
    if (m_progress)
        m_progress->setValue(0);
    if (m_report)
        m_report->clear();
}

void CProgressDlg::AddLine(const QString& text)
{
    if (m_report)
        AppendToReport(CutLine(text) + QLatin1Char('\n'));
}

void CProgressDlg::AddLines(const QStringList& texts, const QString& prefix)
{
    if (!m_report || texts.isEmpty())
        return;
    QString block;
    qsizetype size = 0;
    for (const QString& text : texts)
        size += std::min<qsizetype>(prefix.size() + text.size(), MAX_LINE) + 1;
    block.reserve(size);
    for (const QString& text : texts)
        block += CutLine(prefix + text) + QLatin1Char('\n');
    AppendToReport(block);
}

void CProgressDlg::AppendToReport(const QString& lines)
{
    QTextCursor cursor = m_report->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_report->setTextCursor(cursor);
    m_report->insertPlainText(lines);
    m_report->ensureCursorVisible();
}

void CProgressDlg::SetPercent(int percent)
{
    if (m_progress)
        m_progress->setValue(std::clamp(percent, 0, 100));
}

void CProgressDlg::EndRun()
{
    // A kept window outlives its run; its "Cancelar" must not reach a later run it does not
    // show (one started with "Ver Progreso" off).
    m_onCancelRun = nullptr;
    if (!m_bKeepOpen)
        DestroyWindow();
}

LRESULT CProgressDlg::OnProgressMessage(WPARAM percent, LPARAM text)
{
    SetPercent(static_cast<int>(std::min<WPARAM>(percent, 100)));
    if (text)
        AddLine(QString::fromUtf8(reinterpret_cast<const char*>(text)));
    return m_bCancelRequested ? 1 : 0;
}

void CProgressDlg::OnCancelRun()
{
    m_bCancelRequested = true;
    if (m_onCancelRun)
        m_onCancelRun();
}

void CProgressDlg::OnKeepToggle()
{
    if (QPushButton* keep = KeepButton())
        keep->setText(m_bKeepOpen ? QStringLiteral("Mantener") : QStringLiteral("Cerrar auto."));
    m_bKeepOpen = !m_bKeepOpen;
}

void CProgressDlg::OnCancel()
{
    if (m_pWnd)
        m_pWnd->hide();
}

QDialog* CProgressDlg::GetWindow() const { return m_pWnd.data(); }

QPushButton* CProgressDlg::KeepButton() const
{
    return m_pWnd ? static_cast<ProgressWindow*>(m_pWnd.data())->m_ui.buttonKeep : nullptr;
}

QPushButton* CProgressDlg::CancelButton() const
{
    return m_pWnd ? static_cast<ProgressWindow*>(m_pWnd.data())->m_ui.buttonCancelRun : nullptr;
}

QString CProgressDlg::ReportText() const { return m_report ? m_report->toPlainText() : QString(); }

void CProgressDlg::DestroyWindow()
{
    delete m_pWnd.data();
    m_pWnd = nullptr;
}
