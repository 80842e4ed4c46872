#include "platform/CWindowPlacement.h"

#include "platform/CMDIChildWnd.h"
#include "platform/Settings.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

namespace {
const QString kRect = QStringLiteral("Rect");
const QString kIcon = QStringLiteral("icon");
const QString kMax = QStringLiteral("max");

// The C library's atoi on the text from a position: blanks, optional sign, digits.
int ReadIntAt(const QString& text, int pos)
{
    const int n = static_cast<int>(text.size());
    while (pos < n && (text[pos] == QLatin1Char(' ') || text[pos] == QLatin1Char('\t')))
        ++pos;
    bool negative = false;
    if (pos < n && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    long long value = 0;
    while (pos < n && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9')) {
        // Saturate: a long run of digits must not overflow.
        if (value < 100000000)
            value = value * 10 + (text[pos].unicode() - '0');
        ++pos;
    }
    return static_cast<int>(negative ? -value : value);
}

const CMDIChildWnd* AsChildFrame(const QWidget* w)
{
    return qobject_cast<const CMDIChildWnd*>(w);
}

// A remembered rectangle that no screen shows any more (a screen removed or made smaller since)
// is moved onto the primary screen, and one larger than all the screens together is cut to
// their size, as setting a window placement does on the desktop the entries come from; one
// that a screen still shows in part stays where it is.
QRect OnSomeScreen(QRect rect)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return rect;
    rect.setSize(rect.size().boundedTo(primary->availableVirtualGeometry().size()));
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        if (screen->availableGeometry().intersects(rect))
            return rect;
    }
    const QRect area = primary->availableGeometry();
    QRect moved = rect;
    moved.moveLeft(qMax(area.left(), qMin(rect.left(), area.right() + 1 - rect.width())));
    moved.moveTop(qMax(area.top(), qMin(rect.top(), area.bottom() + 1 - rect.height())));
    return moved;
}

// A figure window's remembered rectangle, in the MDI area, that the user could not see or grab
// (a damaged entry, or one left from a larger main window): one smaller than the frame can be
// made by hand gets the default size, one larger than all the screens is cut to the area, and
// one without enough of its title bar in the area's visible part is moved wholly into it. Any
// other stays exactly as remembered.
QRect InsideMdiArea(const CMDIChildWnd* frame, QRect rect)
{
    const QMdiArea* area = frame->mdiArea();
    if (!area)
        return rect;
    const QRect visible = area->viewport()->rect();
    if (visible.isEmpty())
        return rect;
    const QSize least = frame->minimumSizeHint();
    bool moved = false;
    if (rect.width() < least.width() || rect.height() < least.height()) {
        rect.setSize(CWindowPlacement::DefaultRect().size().boundedTo(visible.size()).expandedTo(least));
        moved = true;
    }
    // Larger than all the screens together: no main window could show it, cut to the area.
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        const QSize desktop = primary->availableVirtualGeometry().size();
        if (rect.width() > desktop.width() || rect.height() > desktop.height()) {
            if (rect.width() > desktop.width())
                rect.setWidth(qMax(visible.width(), least.width()));
            if (rect.height() > desktop.height())
                rect.setHeight(qMax(visible.height(), least.height()));
            moved = true;
        }
    }
    QStyleOptionTitleBar option;
    option.initFrom(frame);
    const int titleHeight = qMax(1, frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, frame));
    // Room to take hold of the title bar beside its buttons, and half its height.
    const int grip = qMin(rect.width(), 4 * titleHeight);
    const QRect title = QRect(rect.topLeft(), QSize(rect.width(), titleHeight)) & visible;
    if (moved || title.width() < grip || title.height() < (titleHeight + 1) / 2) {
        rect.moveLeft(qMax(visible.left(), qMin(rect.left(), visible.right() + 1 - rect.width())));
        rect.moveTop(qMax(visible.top(), qMin(rect.top(), visible.bottom() + 1 - rect.height())));
    }
    return rect;
}
} // namespace

QRect CWindowPlacement::DefaultRect()
{
    return QRect(QPoint(10, 10), QSize(490, 390));
}

QString CWindowPlacement::FormatRect(const QRect& r)
{
    return QString::asprintf("%04d %04d %04d %04d", r.x(), r.y(), r.x() + r.width(), r.y() + r.height());
}

std::optional<QRect> CWindowPlacement::ParseRect(const QString& text)
{
    if (text.size() < 16)
        return std::nullopt;
    const int left = ReadIntAt(text, 0);
    const int top = ReadIntAt(text, 5);
    const int right = ReadIntAt(text, 10);
    const int bottom = ReadIntAt(text, 15);
    if (right <= left || bottom <= top)
        return std::nullopt;
    return QRect(left, top, right - left, bottom - top);
}

WINDOWPLACEMENT CWindowPlacement::Read(const QString& section, const QRect& defaultRect)
{
    WINDOWPLACEMENT wp;
    const QString text = AfxGetProfileString(section, kRect, QString());
    wp.rcNormalPosition = ParseRect(text).value_or(defaultRect);
    const bool icon = AfxGetProfileInt(section, kIcon, 0) != 0;
    const bool max = AfxGetProfileInt(section, kMax, 0) != 0;
    wp.showCmd = icon ? SW_SHOWMINNOACTIVE : (max ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    wp.flags = max ? WPF_RESTORETOMAXIMIZED : WPF_SETMINPOSITION;
    wp.ptMinPosition = QPoint(0, 0);
    // The thin border of the system: one pixel.
    wp.ptMaxPosition = QPoint(-1, -1);
    return wp;
}

void CWindowPlacement::Write(const QString& section, const WINDOWPLACEMENT& wp)
{
    int icon = 0;
    int max = 0;
    switch (wp.showCmd) {
    case SW_SHOWMAXIMIZED:
        max = 1;
        break;
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        icon = 1;
        max = wp.flags != 0 ? 1 : 0;
        break;
    default:
        // Normal, and any other state (hidden): come back as a normal window.
        break;
    }
    // Written at every figure window's close: one write of the store, not one per key.
    AfxWriteProfileValues(section, {{kRect, FormatRect(wp.rcNormalPosition)}, {kIcon, icon}, {kMax, max}});
}

WINDOWPLACEMENT CWindowPlacement::Get(const QWidget* w)
{
    WINDOWPLACEMENT wp;
    const Qt::WindowStates state = w->windowState();
    if (state & Qt::WindowMinimized) {
        wp.showCmd = SW_SHOWMINIMIZED;
        wp.flags = (state & Qt::WindowMaximized) ? static_cast<unsigned>(WPF_RESTORETOMAXIMIZED) : 0u;
    } else if (state & Qt::WindowMaximized) {
        wp.showCmd = SW_SHOWMAXIMIZED;
    } else {
        wp.showCmd = SW_SHOWNORMAL;
    }
    if (const CMDIChildWnd* child = AsChildFrame(w)) {
        wp.rcNormalPosition = child->GetNormalRect();
        if ((state & Qt::WindowMinimized) && child->IsRestoreToMaximized())
            wp.flags = WPF_RESTORETOMAXIMIZED;
    } else if (w->isWindow()) {
        // A window's place is that of its frame, title bar included, as it is set below. A
        // maximised one keeps the inner rectangle it goes back to, which the frame's margins
        // there do not tell.
        wp.rcNormalPosition = w->normalGeometry();
        if (!(state & Qt::WindowMaximized) && !wp.rcNormalPosition.isEmpty())
            wp.rcNormalPosition.translate(w->pos() - w->geometry().topLeft());
    } else {
        wp.rcNormalPosition = w->geometry();
    }
    if (wp.rcNormalPosition.isEmpty())
        wp.rcNormalPosition = w->geometry();
    return wp;
}

void CWindowPlacement::Set(QWidget* w, const WINDOWPLACEMENT& wp)
{
    if (auto* frame = qobject_cast<CMDIChildWnd*>(w))
        frame->SetNormalRect(InsideMdiArea(frame, wp.rcNormalPosition));
    else if (wp.showCmd == SW_SHOWMAXIMIZED || (wp.flags & WPF_RESTORETOMAXIMIZED)) {
        // Kept as the inner rectangle it was saved as: the window goes back to it as is.
        w->setGeometry(OnSomeScreen(wp.rcNormalPosition));
    } else {
        // The position is the frame's: with a window manager's title bar above the window, a
        // window at the top of the screen would otherwise have its title bar off the screen.
        const QRect rect = OnSomeScreen(wp.rcNormalPosition);
        w->resize(rect.size());
        w->move(rect.topLeft());
    }
    Qt::WindowStates state = Qt::WindowNoState;
    if (wp.showCmd == SW_SHOWMINNOACTIVE || wp.showCmd == SW_SHOWMINIMIZED) {
        state = Qt::WindowMinimized;
        if (wp.flags & WPF_RESTORETOMAXIMIZED)
            state |= Qt::WindowMaximized;
    } else if (wp.showCmd == SW_SHOWMAXIMIZED) {
        state = Qt::WindowMaximized;
    }
    CMDIChildWnd* child = qobject_cast<CMDIChildWnd*>(w);
    if (child)
        child->SetRestoreToMaximized(state.testFlag(Qt::WindowMinimized) && state.testFlag(Qt::WindowMaximized));
    if (w->isVisible())
        Show(w, wp.showCmd);
    else if (!child)
        w->setWindowState(state);
}

void CWindowPlacement::Show(QWidget* w, int nCmdShow)
{
    CMDIChildWnd* child = qobject_cast<CMDIChildWnd*>(w);
    switch (nCmdShow) {
    case SW_HIDE:
        w->hide();
        break;
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWMINIMIZED: {
        const bool toMax = child ? child->IsRestoreToMaximized()
                                 : w->windowState().testFlag(Qt::WindowMaximized);
        if (nCmdShow == SW_SHOWMINNOACTIVE)
            w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        if (child) {
            child->show();
            child->showMinimized();
        } else {
            w->setWindowState(Qt::WindowMinimized | (toMax ? Qt::WindowMaximized : Qt::WindowNoState));
            w->show();
        }
        if (nCmdShow == SW_SHOWMINNOACTIVE)
            w->setAttribute(Qt::WA_ShowWithoutActivating, false);
        break;
    }
    case SW_SHOWMAXIMIZED:
        w->showMaximized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
            w->showNormal();
        else
            w->show();
        break;
    default:
        w->show();
        break;
    }
}

int CWindowPlacement::Restore(QWidget* w, const QString& section, const QRect& defaultRect)
{
    const WINDOWPLACEMENT wp = Read(section, defaultRect);
    Set(w, wp);
    return wp.showCmd;
}

void CWindowPlacement::Save(const QWidget* w, const QString& section)
{
    Write(section, Get(w));
}
