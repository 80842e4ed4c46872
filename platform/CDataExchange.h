#pragma once
// Dialog data exchange: members to controls when a dialog opens, controls to members (with
// validation) when it is confirmed. A field that does not validate is reported with the
// framework's own message, gets the focus with its whole text selected, and the exchange stops
// there (the caller keeps the dialog open).

#include <QString>
#include <exception>
#include <functional>

class QWidget;
class QLineEdit;
class QAbstractButton;
class QComboBox;

// Raised by a failed validation after the user has been told; carries nothing else.
class CUserException : public std::exception {
public:
    const char* what() const noexcept override { return "validación de diálogo"; }
};

class CDataExchange {
public:
    CDataExchange(QWidget* dlg, bool saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}

    // The control of the step being exchanged: the one a later failure points the user to.
    void PrepareCtrl(QWidget* ctrl);
    void PrepareEditCtrl(QLineEdit* edit);
    // Focus (and, for an edit, select) the last prepared control, then raise CUserException.
    [[noreturn]] void Fail();

    const bool m_bSaveAndValidate;
    QWidget* const m_pDlgWnd;

private:
    QWidget* m_pLastControl = nullptr;
    QLineEdit* m_pLastEdit = nullptr;
};

// Runs one exchange; false when a field failed (already reported).
bool UpdateDialogData(QWidget* dlg, bool saveAndValidate, const std::function<void(CDataExchange*)>& exchange);

// Loading formats: "%d", "%.6g" (float), "%.15g" (double).
void DDX_Text(CDataExchange* pDX, QLineEdit* edit, int& value);
void DDX_Text(CDataExchange* pDX, QLineEdit* edit, float& value);
void DDX_Text(CDataExchange* pDX, QLineEdit* edit, double& value);
void DDX_Text(CDataExchange* pDX, QLineEdit* edit, QString& value);
// Ticked for a nonzero value; saving gives 1 or 0.
void DDX_Check(CDataExchange* pDX, QAbstractButton* box, int& value);
// Loading selects the first item beginning with the text (case ignored) and leaves the selection
// alone when none does; saving reads the selected item's text (empty when none).
void DDX_CBString(CDataExchange* pDX, QComboBox* combo, QString& value);

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minVal, float maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal);

// The parsers behind DDX_Text: surrounding spaces and tabs allowed, nothing else around the
// number. Exposed for fields that validate without a dialog.
bool ParseDialogInt(const QString& text, int& value);
bool ParseDialogDouble(const QString& text, double& value);
