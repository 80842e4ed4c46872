#pragma once
// The one function through which the program shows every message. Core code calls it too, so
// it knows nothing of widgets: the user interface installs a presenter at start-up, tests
// install a recorder. Without a presenter the text goes to standard error and the answer is
// the default button's.

#include <QString>
#include <functional>

class QWidget;

// Buttons
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_TYPEMASK = 0xF;
// Icons
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;
// Answers
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxRequest {
    QString text;
    QString caption;
    unsigned type = MB_OK;
    QWidget* owner = nullptr;
};

using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;

// The application's title, the caption of every message unless another is given.
QString AfxGetAppTitle();
void AfxSetAppTitle(const QString& title);

// Caption: the application's title.
int AfxMessageBox(const QString& text, unsigned type = MB_OK, QWidget* owner = nullptr);
// Caption given by the caller (an empty one stays empty).
int ZolvMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type);

// Replaces the presenter; returns the previous one. An empty presenter restores the default.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);
