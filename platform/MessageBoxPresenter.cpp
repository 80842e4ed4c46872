/*
 * Shows message requests as modal QMessageBoxes and loads Qt's Spanish texts. Once installed, the
 * presenter receives the requests of ZolvMessageBox, takes icon and buttons from separate bits of
 * the type, and turns the pressed button back into an ID answer.
 */
#include "platform/MessageBoxPresenter.h"

#include "platform/core/MessageBox.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace {
int ShowQMessageBox(const MessageBoxRequest& r)
{
    QMessageBox box(r.owner ? r.owner : QApplication::activeWindow());
    box.setWindowTitle(r.caption);
    // Names typed by the user appear in these texts: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(r.text);
    // The two masks split one number: 0x24 gives icon 0x20, a question, and below buttons 0x4, Yes
    // and No.
    switch (r.type & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons buttons;
    // What Esc or closing the box answers: No in a Yes/No box, Cancel where there is one,
    // otherwise OK.
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (r.type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; escape = QMessageBox::Cancel; break;
    case MB_YESNOCANCEL: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; escape = QMessageBox::Cancel; break;
    case MB_YESNO: buttons = QMessageBox::Yes | QMessageBox::No; escape = QMessageBox::No; break;
    default: buttons = QMessageBox::Ok; break;
    }
    box.setStandardButtons(buttons);
    box.setEscapeButton(escape);
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return IDOK;
    }
}
} // namespace

void AfxInstallMessageBoxPresenter()
{
    SetMessageBoxPresenter(ShowQMessageBox);
}

bool AfxLoadQtSpanish()
{
    // Set only after a successful load, so a repeated call installs nothing twice and a failed one
    // can be tried again.
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    // The application object is the parent and deletes it; only a failed load deletes it here.
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}
