#include "dictionary/CImageBar.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CImageBar::CImageBar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto makeButton = [this, buttons](const QString& text, unsigned id) {
        auto* b = new QToolButton(this);
        b->setText(text);
        buttons->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, id] { emit commandTriggered(id); });
        return b;
    };
    m_btnNewGroup = makeButton(QStringLiteral("ng"), 32771);
    m_btnAddImage = makeButton(QStringLiteral("+"), 1010);
    m_btnDelete = makeButton(QStringLiteral("--"), 32773);
    buttons->addStretch();
    layout->addLayout(buttons);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tree1013"));
    m_tree->setHeaderHidden(true);
    layout->addWidget(m_tree);
}

CImageBar::~CImageBar() = default;

bool CImageBar::FillTree()
{
    return true;
}
