// ZOLV: outlines of shapes in grey pictures and a dictionary of Bezier figures.
#include "app/CZOLVApp.h"
#include "platform/CMDIFrameWnd.h"
#include "platform/MessageBoxPresenter.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    AfxLoadQtSpanish();
    AfxInstallMessageBoxPresenter();
    int result = 0;
    {
        CZOLVApp app;
        if (!app.InitInstance()) {
            app.ExitInstance();
            return 1;
        }
        // The program ends with its main window, whichever way that goes.
        QObject::connect(app.GetMainWnd(), &QObject::destroyed, &qapp, &QCoreApplication::quit);
        result = qapp.exec();
        app.ExitInstance();
    }
    return result;
}
