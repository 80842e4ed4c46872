/*
 * Moves values between dialog widgets and variables, in the direction set by m_bSaveAndValidate.
 * UpdateDialogData runs the caller's exchange function, in which each DDX call records its control
 * and then loads or saves it. A bad entry leads through Report to Fail, whose exception ends the
 * exchange and makes UpdateDialogData return false. A DDV check must directly follow the DDX call
 * for its value, because Fail puts the focus on the control recorded last.
 */
#include "platform/CDataExchange.h"

#include "platform/core/MessageBox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>

#include <cmath>
#include <limits>

namespace {

const char* const kParseInt = "Introduzca un número entero.";
const char* const kParseReal = "Introduzca un número.";
const char* const kIntRange = "Introduzca un número entero entre %1 y %2.";
const char* const kRealRange = "Introduzca un número entre %1 y %2.";

// Strips spaces and tabs only; text made of nothing else comes back empty, which both number
// patterns reject since they need a digit.
QString TrimBlanks(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && (text[b] == u' ' || text[b] == u'\t'))
        ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t'))
        --e;
    return text.mid(b, e - b);
}

// Does not return, because Fail throws; the DDX functions rely on this to leave their variable
// untouched after a bad entry.
void Report(CDataExchange* pDX, const QString& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION, pDX->m_pDlgWnd);
    pDX->Fail();
}

void FailRange(CDataExchange* pDX, const char* prompt, const QString& minText, const QString& maxText)
{
    // Data that is out of range when loading is the program's own and is shown as it is.
    if (!pDX->m_bSaveAndValidate)
        return;
    Report(pDX, QString::fromUtf8(prompt).arg(minText, maxText));
}

} // namespace

void CDataExchange::PrepareCtrl(QWidget* ctrl)
{
    m_pLastControl = ctrl;
    // Clears the edit of an earlier field, so that a failure here does not select text in the
    // wrong control.
    m_pLastEdit = nullptr;
}

void CDataExchange::PrepareEditCtrl(QLineEdit* edit)
{
    m_pLastControl = edit;
    m_pLastEdit = edit;
}

void CDataExchange::Fail()
{
    // Focus and selection move only when saving, but the exception is thrown in both directions.
    if (m_bSaveAndValidate && m_pLastControl) {
        if (m_pLastEdit)
            m_pLastEdit->selectAll();
        m_pLastControl->setFocus(Qt::OtherFocusReason);
    }
    throw CUserException();
}

// Nothing is rolled back on false: variables saved before the failing field keep their new values.
bool UpdateDialogData(QWidget* dlg, bool saveAndValidate, const std::function<void(CDataExchange*)>& exchange)
{
    CDataExchange dx(dlg, saveAndValidate);
    try {
        exchange(&dx);
    } catch (const CUserException&) {
        return false;
    }
    return true;
}

bool ParseDialogInt(const QString& text, int& value)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = TrimBlanks(text);
    if (!pattern.match(t).hasMatch())
        return false;
    bool ok = false;
    // Parsing in 64 bits lets the range test see values just outside int: 2147483648 parses but is
    // refused, while longer digit runs already clear ok.
    const qlonglong v = t.toLongLong(&ok);
    // Too many digits for the field is not a number it can hold.
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

bool ParseDialogDouble(const QString& text, double& value)
{
    // Plain decimal notation only: no "inf", "nan" or hexadecimal forms.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString t = TrimBlanks(text);
    // Accepts "5.", ".5" and "1e-3", but not a lone "." or a comma as decimal sign.
    if (!pattern.match(t).hasMatch())
        return false;
    bool ok = false;
    const double d = t.toLatin1().toDouble(&ok);
    // The pattern sets no limit on the exponent, so "1e999" gets this far and is refused here.
    if (!ok || !std::isfinite(d))
        return false;
    value = d;
    return true;
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, int& value)
{
    pDX->PrepareEditCtrl(edit);
    if (pDX->m_bSaveAndValidate) {
        int v = 0;
        if (!ParseDialogInt(edit->text(), v))
            Report(pDX, QString::fromUtf8(kParseInt));
        value = v;
    } else {
        edit->setText(QString::asprintf("%d", value));
    }
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, float& value)
{
    pDX->PrepareEditCtrl(edit);
    if (pDX->m_bSaveAndValidate) {
        double d = 0;
        // The limit is tested while the value is still a double: 1e39 is finite there but beyond
        // the largest float, about 3.4e38.
        if (!ParseDialogDouble(edit->text(), d) || std::fabs(d) > std::numeric_limits<float>::max())
            Report(pDX, QString::fromUtf8(kParseReal));
        value = static_cast<float>(d);
    } else {
        // Six significant digits hide the float's rounding: 0.1f, which widens to 0.10000000149,
        // is shown as 0.1.
        edit->setText(QString::asprintf("%.*g", 6, static_cast<double>(value)));
    }
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, double& value)
{
    pDX->PrepareEditCtrl(edit);
    if (pDX->m_bSaveAndValidate) {
        double d = 0;
        if (!ParseDialogDouble(edit->text(), d))
            Report(pDX, QString::fromUtf8(kParseReal));
        value = d;
    } else {
        // Fifteen digits are as many as a double reliably holds, so 0.1 appears without a tail of
        // rounding digits.
        edit->setText(QString::asprintf("%.*g", 15, value));
    }
}

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, QString& value)
{
    pDX->PrepareEditCtrl(edit);
    if (pDX->m_bSaveAndValidate)
        value = edit->text();
    else
        edit->setText(value);
}

void DDX_Check(CDataExchange* pDX, QAbstractButton* box, int& value)
{
    pDX->PrepareCtrl(box);
    if (pDX->m_bSaveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

void DDX_CBString(CDataExchange* pDX, QComboBox* combo, QString& value)
{
    pDX->PrepareCtrl(combo);
    if (pDX->m_bSaveAndValidate) {
        value = combo->currentIndex() >= 0 ? combo->itemText(combo->currentIndex()) : QString();
        return;
    }
    // The first item that begins with the value wins, whatever its case: "gr" selects "Green" if
    // that stands before "Grey". Without a match the current selection stays.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(value, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (value < minVal || value > maxVal)
        FailRange(pDX, kIntRange, QString::number(minVal), QString::number(maxVal));
}

void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minVal, float maxVal)
{
    // Both limits are themselves allowed values, and the message prints them with the same six
    // digits as the field.
    if (value < minVal || value > maxVal)
        FailRange(pDX, kRealRange, QString::asprintf("%.*g", 6, static_cast<double>(minVal)),
                  QString::asprintf("%.*g", 6, static_cast<double>(maxVal)));
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal)
{
    if (value < minVal || value > maxVal)
        FailRange(pDX, kRealRange, QString::asprintf("%.*g", 15, minVal), QString::asprintf("%.*g", 15, maxVal));
}
