/*
 * Runs the modal form in which a user picks an edge detector and edits its parameters. One
 * exchange routine, DoDataExchange, moves values both ways: OnInitDialog uses it to fill the
 * controls from the public members, OnOK to read them back. Both detectors share the high and low
 * threshold fields, so the detector's name decides which pair of members those fields stand for,
 * and OnSelchangeDetector rewrites them on a switch. An event filter limits typing in five of the
 * fields to digits.
 */
#include "detect/CDetectorDlg.h"

#include "detect/CUpDownCtrl.h"
#include "platform/CDataExchange.h"
#include "ui_DetectorDlg.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// Accepts ASCII digits only; QChar::isDigit would also let through the digits of other scripts.
bool IsDigit(QChar ch) { return ch >= u'0' && ch <= u'9'; }

// Refuses typed characters other than digits; text the dialog sets, and pasted text, still go in.
class DigitsOnlyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            for (QChar ch : text) {
                // Backspace, Enter and control combinations carry no printable text, so they pass
                // and editing keys keep working.
                if (ch.isPrint() && !IsDigit(ch))
                    return true;
            }
        }
        // A dead key or an input method delivers its character as a commit, not as a key press.
        if (event->type() == QEvent::InputMethod) {
            const auto* im = static_cast<QInputMethodEvent*>(event);
            const QString commit = im->commitString();
            QString digits;
            for (QChar ch : commit) {
                if (IsDigit(ch))
                    digits += ch;
            }
            // A commit of "1a2" is replaced by one of "12"; a commit of digits alone goes on
            // untouched.
            if (digits.size() != commit.size()) {
                // Keep the rest of the event, so the composition still ends as the input method asks.
                QInputMethodEvent kept(im->preeditString(), im->attributes());
                kept.setCommitString(digits, im->replacementStart(), im->replacementLength());
                // The replacement comes through this same filter again, but now holds digits only,
                // so the sizes match and it is not sent a second time.
                QCoreApplication::sendEvent(watched, &kept);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

CDetectorDlg::CDetectorDlg(QWidget* parent) : CDialog(parent), m_ui(std::make_unique<Ui::DetectorDlg>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // One filter serves all five fields and, as a child of the dialog, is deleted with it. The
    // sigma and ratio fields are left out, so a decimal point can be typed there.
    auto* digits = new DigitsOnlyFilter(this);
    for (QLineEdit* e : {m_ui->editHigh, m_ui->editLow, m_ui->editSmoothing, m_ui->editWindow, m_ui->editThinning})
        e->installEventFilter(digits);
    const std::pair<CUpDownCtrl*, QLineEdit*> pairs[] = {
        {m_ui->upDownSigma, m_ui->editSigma},         {m_ui->upDownHigh, m_ui->editHigh},
        {m_ui->upDownLow, m_ui->editLow},             {m_ui->upDownRatio, m_ui->editRatio},
        {m_ui->upDownSmoothing, m_ui->editSmoothing}, {m_ui->upDownWindow, m_ui->editWindow},
        {m_ui->upDownThinning, m_ui->editThinning},
    };
    // The fields hold a few digits, in whatever font the user reads: as wide as nine of them,
    // and the arrows as high as their field.
    const QString digits9(9, QLatin1Char('0'));
    for (const auto& [upDown, edit] : pairs) {
        upDown->SetBuddy(edit);
        QStyleOptionFrame option;
        option.initFrom(edit);
        const QSize text(edit->fontMetrics().horizontalAdvance(digits9), edit->fontMetrics().height());
        edit->setFixedWidth(style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width());
        const int high = edit->sizeHint().height();
        // Integer arithmetic: a field 25 pixels high gets arrows 20 wide.
        upDown->setFixedSize(high * 4 / 5, high);
    }
    // QComboBox emits activated only for a user's choice, not when code sets the index, so
    // OnInitDialog has to call the handler itself.
    connect(m_ui->comboDetector, &QComboBox::activated, this, [this] { OnSelchangeDetector(); });
    connect(m_ui->buttonOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_ui->buttonCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

// Defined here because the header only declares Ui::DetectorDlg, and unique_ptr needs the complete
// type to delete it.
CDetectorDlg::~CDetectorDlg() = default;

bool CDetectorDlg::OnInitDialog()
{
    if (!UpdateDialogData(this, false, [this](CDataExchange* pDX) { DoDataExchange(pDX); }))
        return false;
    for (CUpDownCtrl* u : {m_ui->upDownHigh, m_ui->upDownLow, m_ui->upDownSigma, m_ui->upDownRatio,
                           m_ui->upDownSmoothing, m_ui->upDownWindow, m_ui->upDownThinning})
        u->SetRange(0, 100);
    // Must follow the exchange, which sets m_editHigh, m_editLow and the combo box that this call
    // reads.
    OnSelchangeDetector();
    return true;
}

void CDetectorDlg::DoDataExchange(CDataExchange* pDX)
{
    m_editLow = m_ui->editLow;
    m_editHigh = m_ui->editHigh;
    DDX_Text(pDX, m_ui->editSigma, m_fSigma);
    DDV_MinMaxFloat(pDX, m_fSigma, 0.f, 255.f);
    DDX_Check(pDX, m_ui->checkHysteresis, m_bHysteresis);
    DDX_Text(pDX, m_ui->editThinning, m_nThinning);
    DDX_Text(pDX, m_ui->editWindow, m_nWindow);
    // Exchanged before the test below, so that on OK the thresholds go to the detector now chosen;
    // the other detector's pair keeps its values.
    DDX_CBString(pDX, m_ui->comboDetector, m_strDetector);
    DDX_Text(pDX, m_ui->editRatio, m_dRatio);
    DDX_Text(pDX, m_ui->editSmoothing, m_dSmoothing);
    if (m_strDetector == QLatin1String("Canny")) {
        DDX_Text(pDX, m_ui->editHigh, m_nHighCanny);
        DDX_Text(pDX, m_ui->editLow, m_nLowCanny);
    } else {
        DDX_Text(pDX, m_ui->editHigh, m_dHighShen);
        DDX_Text(pDX, m_ui->editLow, m_dLowShen);
    }
}

// Shows the stored thresholds of the selected detector, replacing whatever the two fields held: a
// Shen value of 0.9 appears as "0.900". Text typed before a switch is not stored, since members
// change only in the exchange.
void CDetectorDlg::OnSelchangeDetector()
{
    const int index = m_ui->comboDetector->currentIndex();
    // The index is -1 while nothing is selected.
    if (index < 0)
        return;
    const bool canny = m_ui->comboDetector->itemText(index) == QLatin1String("Canny");
    if (canny) {
        m_editHigh->setText(QString::asprintf("%d", m_nHighCanny));
        m_editLow->setText(QString::asprintf("%d", m_nLowCanny));
    } else {
        m_editHigh->setText(QString::asprintf("%.3f", m_dHighShen));
        m_editLow->setText(QString::asprintf("%.3f", m_dLowShen));
    }
    for (QWidget* w : {static_cast<QWidget*>(m_ui->editSigma), static_cast<QWidget*>(m_ui->labelSigma),
                       static_cast<QWidget*>(m_ui->upDownSigma)})
        w->setEnabled(canny);
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui->checkHysteresis, m_ui->editRatio, m_ui->editSmoothing, m_ui->editWindow, m_ui->editThinning,
             m_ui->labelRatio, m_ui->labelSmoothing, m_ui->labelWindow, m_ui->labelThinning, m_ui->upDownRatio,
             m_ui->upDownSmoothing, m_ui->upDownWindow, m_ui->upDownThinning})
        w->setEnabled(!canny);
}

void CDetectorDlg::OnOK()
{
    // Here true means from controls to members; a refused exchange leaves the dialog open.
    if (!UpdateDialogData(this, true, [this](CDataExchange* pDX) { DoDataExchange(pDX); }))
        return;
    CDialog::OnOK();
}
