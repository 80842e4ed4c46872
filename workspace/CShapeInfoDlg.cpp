#include "workspace/CShapeInfoDlg.h"

#include "ui_ShapeInfoDlg.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextCursor>
#include <QtMath>

namespace {
// The screen pixel under the pointer, from the press's own point in the widget: rounding to the
// nearest point would, on a screen scaled by a fraction, take the next pixel of the picture
// beneath (and the event's screen position comes rounded so).
QPoint PixelAt(const QWidget* widget, QPointF local)
{
    const QPointF global = widget->mapToGlobal(local);
    return QPoint(qFloor(global.x()), qFloor(global.y()));
}
} // namespace

CShapeInfoDlg::CShapeInfoDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_pParent(parent),
      m_ui(std::make_unique<Ui::ShapeInfoDlg>())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_ui->setupUi(this);
    m_text = m_ui->text;
    // 91 x 33 dialog units, the text at (3, 3) and 85 x 27, in the user's font: a horizontal
    // unit is a quarter of the average letter width, a vertical one an eighth of the height.
    const QFontMetrics fm(font());
    const int cx = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    const int cy = fm.height();
    auto x = [cx](int units) { return (units * cx + 2) / 4; };
    auto y = [cy](int units) { return (units * cy + 4) / 8; };
    setFixedSize(x(91), y(33));
    m_text->setGeometry(x(3), y(3), x(85), y(27));
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->viewport()->installEventFilter(this);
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
    // Near an edge of the screen the click is on, it is moved back to lie wholly on that screen,
    // as popups are.
    const QPoint at(m_x, m_y);
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen && m_pParent)
        screen = m_pParent->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QRect placed(at, frameGeometry().size());
    if (screen) {
        const QRect room = screen->availableGeometry();
        placed.moveLeft(qMax(room.left(), qMin(placed.left(), room.right() + 1 - placed.width())));
        placed.moveTop(qMax(room.top(), qMin(placed.top(), room.bottom() + 1 - placed.height())));
    }
    move(placed.topLeft());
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

void CShapeInfoDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit PressedAt(PixelAt(this, event->position()));
        return;
    }
    QDialog::mousePressEvent(event);
}

bool CShapeInfoDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            emit PressedAt(PixelAt(m_text->viewport(), press->position()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString CShapeInfoDlg::Text() const { return m_text->toPlainText(); }

void CShapeInfoDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
