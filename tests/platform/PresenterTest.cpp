/*
 * Checks the profile functions against real QSettings files and AfxMessageBox against real
 * dialogs. The settings tests first send the user store to a temporary folder, then write, read
 * back and in one case open the file itself. AfxMessageBox blocks until it is answered, so the
 * dialog tests queue a timer beforehand that inspects the box and clicks a button. Store path and
 * presenter are shared by the whole program, so a test that changes the presenter clears or
 * restores it at the end.
 */
#include "platform/MessageBoxPresenter.h"
#include "platform/Settings.h"
#include "platform/core/MessageBox.h"

#include "support/WaitFor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Settings, ValuesLiveInTheZolvStoreBySectionAndKey)
{
    QTemporaryDir dir;
    // QSettings::setPath has no effect on QSettings objects that already exist, so it comes before
    // the first use of the store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    AfxSetRegistryKey(QStringLiteral("ZOLV"));
    EXPECT_TRUE(AfxWriteProfileString(QStringLiteral("Window size"), QStringLiteral("Rect"), QStringLiteral("0010 0010 0500 0400")));
    EXPECT_TRUE(AfxWriteProfileInt(QStringLiteral("Window size"), QStringLiteral("max"), 1));
    EXPECT_EQ(AfxGetProfileString(QStringLiteral("Window size"), QStringLiteral("Rect")), QStringLiteral("0010 0010 0500 0400"));
    EXPECT_EQ(AfxGetProfileInt(QStringLiteral("Window size"), QStringLiteral("max"), 0), 1);
    // "icon" has not been written yet, so the 7 comes from the caller.
    EXPECT_EQ(AfxGetProfileInt(QStringLiteral("Window size"), QStringLiteral("icon"), 7), 7);
    // A stored text that is no number reads as the caller's default, not as 0.
    for (const char* text : {"x", "", "1x"}) {
        EXPECT_TRUE(AfxWriteProfileString(QStringLiteral("Window size"), QStringLiteral("icon"), QString::fromLatin1(text)));
        EXPECT_EQ(AfxGetProfileInt(QStringLiteral("Window size"), QStringLiteral("icon"), 7), 7) << text;
    }
    // A negative number is still a number: the stored -3 wins over the default 7.
    EXPECT_TRUE(AfxWriteProfileString(QStringLiteral("Window size"), QStringLiteral("icon"), QStringLiteral("-3")));
    EXPECT_EQ(AfxGetProfileInt(QStringLiteral("Window size"), QStringLiteral("icon"), 7), -3);
    // The key "Rect" exists, but under another section, so the default is returned.
    EXPECT_EQ(AfxGetProfileString(QStringLiteral("Otra"), QStringLiteral("Rect"), QStringLiteral("x")), QStringLiteral("x"));
    // Organisation "ZOLV", application "ZOLV".
    QFile file(QDir(dir.path()).filePath(QStringLiteral("ZOLV/ZOLV.conf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The test neither syncs nor runs the event loop before reading, so the writes must have
    // reached the disk by themselves.
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("Rect=0010 0010 0500 0400")) << text.constData();
}

// A store whose folder cannot be made (a file stands where it would go, which even the
// administrator cannot get past) reports every kind of write as failed.
TEST(Settings, WritesIntoAStoreThatCannotBeMadeReportFailure)
{
    QTemporaryDir dir;
    const QString blocker = QDir(dir.path()).filePath(QStringLiteral("ocupado"));
    {
        // The inner block closes the file before its path is used as the settings folder.
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker);
    AfxSetRegistryKey(QStringLiteral("ZOLV"));
    EXPECT_FALSE(AfxWriteProfileString(QStringLiteral("Window size"), QStringLiteral("Rect"), QStringLiteral("0010 0010 0500 0400")));
    EXPECT_FALSE(AfxWriteProfileInt(QStringLiteral("Window size"), QStringLiteral("max"), 1));
    // Writes several keys in one call, a separate path from the two single writes above, so its
    // failure is checked on its own.
    EXPECT_FALSE(AfxWriteProfileValues(QStringLiteral("Child window size"),
                                       {{QStringLiteral("Rect"), QStringLiteral("0010 0010 0500 0400")},
                                        {QStringLiteral("icon"), 0},
                                        {QStringLiteral("max"), 1}}));
    // The path is global to the program; later tests must not inherit the blocked one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
}

TEST(MessageBoxPresenter, ShowsTheCaptionButtonsAndAnswersInSpanish)
{
    // Has to be loaded before a box is built, or the buttons would not carry the Spanish texts
    // listed in the cases.
    ASSERT_TRUE(AfxLoadQtSpanish());
    AfxInstallMessageBoxPresenter();
    struct Case {
        unsigned type;
        QMessageBox::StandardButton click;
        int answer;
        QStringList buttons;
    } cases[] = {
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, QMessageBox::No, IDNO, {QStringLiteral("&Sí"), QStringLiteral("&No"), QStringLiteral("Cancelar")}},
        {MB_OK, QMessageBox::Ok, IDOK, {QStringLiteral("Aceptar")}},
        {MB_YESNO, QMessageBox::Yes, IDYES, {QStringLiteral("&Sí"), QStringLiteral("&No")}},
    };
    for (const Case& c : cases) {
        QString caption;
        QStringList texts;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Fires inside the box's own event loop, when the box is the active modal widget. The
        // locals captured by reference are still alive then, because AfxMessageBox returns only
        // after the click.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            caption = box->windowTitle();
            icon = box->icon();
            for (QAbstractButton* b : box->buttons())
                texts << b->text();
            box->button(c.click)->click();
        });
        const int answer = AfxMessageBox(QStringLiteral("¿Guardar cambios a Figura1?"), c.type);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(caption, QStringLiteral("ZOLV"));
        // The order of the buttons in a QMessageBox depends on the platform style, so both lists
        // are sorted and only the set of texts is compared.
        texts.sort();
        QStringList want = c.buttons;
        want.sort();
        EXPECT_EQ(texts, want);
        // Only the first case asks for an icon; the others leave it unchecked.
        if (c.type & MB_ICONEXCLAMATION) {
            EXPECT_EQ(icon, QMessageBox::Warning);
        }
    }
    SetMessageBoxPresenter({});
}

TEST(MessageBoxPresenter, ShowsANameThatLooksLikeMarkupAsTyped)
{
    AfxInstallMessageBoxPresenter();
    // Holds tags and a bare ampersand, which Qt's automatic format detection would take for rich
    // text.
    const QString text = QStringLiteral("¿Desea eliminar: <b>Caja</b> & <i>tapa</i>?");
    QString shown;
    bool plain = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The text alone would prove nothing, since QLabel::text() returns the source string even
        // when it is rendered as markup. The format of the same label is therefore read too.
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->text() == text) {
                shown = label->text();
                plain = label->textFormat() == Qt::PlainText;
            }
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(AfxMessageBox(text, MB_OK), IDOK);
    EXPECT_EQ(shown, text);
    EXPECT_TRUE(plain);
    SetMessageBoxPresenter({});
}

// With no presenter (a program without windows), the text goes to standard error and the answer
// is the default button's: a question is answered yes, anything else OK.
TEST(MessageBoxPresenter, WithoutAPresenterTheDefaultButtonAnswers)
{
    // Setting a presenter returns the one before it, which is put back at the end.
    const MessageBoxPresenter previous = SetMessageBoxPresenter({});
    struct Case {
        unsigned type;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONEXCLAMATION, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDYES},
    };
    for (const Case& c : cases) {
        // Google Test allows one capture of stderr at a time, so each round starts its own and
        // ends it with GetCapturedStderr before anything is checked.
        testing::internal::CaptureStderr();
        const int answer = AfxMessageBox(QStringLiteral("¿Seguir?"), c.type);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer) << c.type;
        EXPECT_NE(printed.find("¿Seguir?"), std::string::npos) << printed;
    }
    SetMessageBoxPresenter(previous);
}
