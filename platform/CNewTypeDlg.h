#pragma once
// The framework's "Nuevo" question: which type of document to create, from a list.

#include <QDialog>
#include <QStringList>

class QListWidget;

class CNewTypeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNewTypeDlg(const QStringList& names, QWidget* parent = nullptr);

    QListWidget* GetList() const { return m_list; }
    // Row chosen on OK, -1 when none.
    int GetSelection() const { return m_nSelection; }

    void accept() override;

private:
    QListWidget* m_list = nullptr;
    int m_nSelection = -1;
};
