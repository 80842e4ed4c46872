#include "workspace/CShapeInfoDlg.h"

#include "ui_ShapeInfoDlg.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>

CShapeInfoDlg::CShapeInfoDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_pParent(parent),
      m_ui(std::make_unique<Ui::ShapeInfoDlg>())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_ui->setupUi(this);
    m_text = m_ui->text;
    m_text->setFocusPolicy(Qt::NoFocus);
}

CShapeInfoDlg::~CShapeInfoDlg() = default;

void CShapeInfoDlg::CreateAt(int x, int y)
{
    m_x = x;
    m_y = y;
    OnInitDialog();
}

bool CShapeInfoDlg::OnInitDialog()
{
    move(m_x, m_y);
    show();
    return true;
}

void CShapeInfoDlg::AppendText(const QString& text, bool last)
{
    // The line buffer holds 100 bytes: the text, the line break when one follows, the end mark.
    QString line = text.left(last ? 99 : 97);
    if (line.size() < text.size() && !line.isEmpty() && line.back().isHighSurrogate())
        line.chop(1);
    if (!last)
        line += QLatin1Char('\n');
    QTextCursor cursor = m_text->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(line);
    m_text->setTextCursor(cursor);
}

QString CShapeInfoDlg::Text() const { return m_text->toPlainText(); }

void CShapeInfoDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
