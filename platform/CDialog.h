#pragma once
// Dialog base in the framework's manner: DoModal answers IDOK or IDCANCEL, Create shows it
// modeless; OnInitDialog runs once before it first shows.

#include <QDialog>

class CDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDialog(QWidget* parent = nullptr);

    // IDOK (1) or IDCANCEL (2).
    int DoModal();
    // Shows the dialog modeless; false when it cannot.
    bool Create(QWidget* parent = nullptr);

    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { QDialog::accept(); }
    virtual void OnCancel() { QDialog::reject(); }

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_bInitDone = false;
};
