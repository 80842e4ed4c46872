/*
 * Offers the names in a list and stores the chosen row's index on acceptance; cancelling leaves
 * the stored index untouched.
 */
#include "platform/CNewTypeDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CNewTypeDlg::CNewTypeDlg(const QStringList& names, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CNewTypeDlg"));
    setWindowTitle(QStringLiteral("Nuevo"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Nuevo"), this);
    layout->addWidget(label);
    m_list = new QListWidget(this);
    // The label's letter leads to the list; without a buddy it would show its ampersand.
    label->setBuddy(m_list);
    m_list->addItems(names);
    // OK pressed at once then gives 0; an empty list has no current row and gives -1.
    if (!names.isEmpty())
        m_list->setCurrentRow(0);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // QDialog::accept is virtual, so OK and the double click below both run the override that
    // stores the row.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void CNewTypeDlg::accept()
{
    // Stored before the base call, which ends the dialog and emits its signals.
    m_nSelection = m_list->currentRow();
    QDialog::accept();
}
