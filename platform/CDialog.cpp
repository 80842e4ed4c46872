#include "platform/CDialog.h"

#include "platform/core/MessageBox.h"

CDialog::CDialog(QWidget* parent) : QDialog(parent) {}

int CDialog::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CDialog::Create(QWidget* parent)
{
    if (parent && parent != parentWidget())
        setParent(parent, windowFlags());
    setModal(false);
    show();
    return true;
}

void CDialog::showEvent(QShowEvent* event)
{
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}
