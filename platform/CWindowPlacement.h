#pragma once
// Remembered window placement: the normal rectangle and the show state of a window, kept in
// a settings section under the keys "Rect", "icon" and "max". Shared by the main window
// ("Window size") and the figure windows ("Child window size").
//
// A rectangle is (left, top, right, bottom) with right and bottom exclusive; as a QRect,
// right = x + width and bottom = y + height.

#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;

// Show commands and placement flags with the meaning the stored entries rely on.
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOW = 5,
    SW_SHOWMINNOACTIVE = 7,
    SW_RESTORE = 9,
};
enum : unsigned {
    WPF_SETMINPOSITION = 0x1,
    WPF_RESTORETOMAXIMIZED = 0x2,
};

struct WINDOWPLACEMENT {
    unsigned flags = 0;
    int showCmd = SW_SHOWNORMAL;
    QPoint ptMinPosition;
    QPoint ptMaxPosition;
    QRect rcNormalPosition;
};

class CWindowPlacement {
public:
    // The default normal rectangle of every kind of window: (10, 10, 500, 400).
    static QRect DefaultRect();

    // "%04d %04d %04d %04d" of left, top, right, bottom.
    static QString FormatRect(const QRect& rect);
    // Four integers read at the character positions 0, 5, 10 and 15, each skipping blanks,
    // taking an optional sign and the digits that follow. No value for an empty text, a text
    // too short to hold the four positions, or a rectangle of no size.
    static std::optional<QRect> ParseRect(const QString& text);

    // Reads the section's entries and chooses the show command and flag; a missing or unusable
    // "Rect" gives the default rectangle.
    static WINDOWPLACEMENT Read(const QString& section, const QRect& defaultRect = DefaultRect());
    // Writes "Rect", then "icon", then "max", from the placement's show state.
    static void Write(const QString& section, const WINDOWPLACEMENT& placement);

    // The placement of a top-level window or of an MDI child frame.
    static WINDOWPLACEMENT Get(const QWidget* window);
    // Applies the normal rectangle and the state the show command asks for, without showing a
    // hidden window.
    static void Set(QWidget* window, const WINDOWPLACEMENT& placement);
    // Shows the window with a show command.
    static void Show(QWidget* window, int nCmdShow);

    // The whole round trip for a window kind: read and apply (returns the show command), and
    // get and write.
    static int Restore(QWidget* window, const QString& section, const QRect& defaultRect = DefaultRect());
    static void Save(const QWidget* window, const QString& section);
};
