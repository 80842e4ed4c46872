#include "detect/CUpDownCtrl.h"

#include "platform/CDataExchange.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CUpDownCtrl::CUpDownCtrl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    for (auto* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        layout->addWidget(b);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    // As the desktop's own arrows do, a press gives the keyboard to the edit, so the arrow keys
    // that follow step the same field instead of acting on whatever had the focus.
    for (auto* b : {m_up, m_down}) {
        connect(b, &QToolButton::pressed, this, [this] {
            if (m_pBuddy && m_pBuddy->isEnabled())
                m_pBuddy->setFocus(Qt::OtherFocusReason);
        });
    }
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CUpDownCtrl::SetBuddy(QLineEdit* buddy)
{
    if (m_pBuddy)
        m_pBuddy->removeEventFilter(this);
    m_pBuddy = buddy;
    if (m_pBuddy)
        m_pBuddy->installEventFilter(this);
}

void CUpDownCtrl::SetRange(int lower, int upper)
{
    m_nLower = std::min(lower, upper);
    m_nUpper = std::max(lower, upper);
    m_nPos = std::clamp(m_nPos, m_nLower, m_nUpper);
}

void CUpDownCtrl::Step(int delta)
{
    if (!m_pBuddy)
        return;
    // The edit may hold a real number or any text the dialog put there: then the arrows go
    // on from their own position.
    const QString text = m_pBuddy->text().trimmed();
    int value = 0;
    if ((text.isEmpty() || ParseDialogInt(text, value)) && value >= m_nLower && value <= m_nUpper)
        m_nPos = value;
    m_nPos = std::clamp(m_nPos + delta, m_nLower, m_nUpper);
    m_pBuddy->setText(QString::number(m_nPos));
}

bool CUpDownCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pBuddy && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
