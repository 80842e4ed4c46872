/*
 * Builds a dialog whose whole content is one label holding the splash bitmap; the layout, not a
 * fixed number, sets the window's size.
 */
#include "app/CAboutDlg.h"

#include "resources/Pictures.h"
#include "resources/resource.h"

#include <QLabel>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(parent)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowTitle(QStringLiteral("Acerca de..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setFrameShape(QFrame::Panel);
    picture->setFrameShadow(QFrame::Sunken);
    // Drawn for the density of the screen it shows on, so a scaled screen shows it sharp.
    picture->setPixmap(AfxLoadBitmap(IDB_SPLASH, picture->devicePixelRatioF()));
    layout->addWidget(picture);
    // The dialog is held at the layout's size hint, so a bitmap of another size needs no change
    // here.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
