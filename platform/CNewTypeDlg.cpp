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
    layout->addWidget(new QLabel(QStringLiteral("&Nuevo"), this));
    m_list = new QListWidget(this);
    m_list->addItems(names);
    if (!names.isEmpty())
        m_list->setCurrentRow(0);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void CNewTypeDlg::accept()
{
    m_nSelection = m_list->currentRow();
    QDialog::accept();
}
