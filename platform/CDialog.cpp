#include "platform/CDialog.h"

#include "platform/core/MessageBox.h"

#include <QKeyEvent>
#include <QPushButton>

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

void CDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter in a dialog with no push button to press is OK, as the desktop's dialog manager
    // has it: a dialog without buttons (the about box) closes with Enter too.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        bool button = false;
        for (QPushButton* pb : findChildren<QPushButton*>()) {
            if (pb->isVisible() && pb->isEnabled() && (pb->isDefault() || (pb->autoDefault() && pb->hasFocus())))
                button = true;
        }
        if (!button) {
            OnOK();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}
