#pragma once
// Qt's own file dialog as the program shows it, worked by a test as the user would.

#include "platform/FileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QString>
#include <QTimer>

#include <functional>

struct RealDialogRun {
    bool shown = false;
    QString chosen;
};

// Shows Qt's own dialog for the request and lets `use` work it once it is up.
inline RealDialogRun RunRealDialog(const FileDialogRequest& request, const std::function<void(QFileDialog*)>& use)
{
    RealDialogRun run;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        run.shown = true;
        use(dialog);
        // Whatever failed in there, the dialog does not stay open.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    FileDialogPresenter previous = SetFileDialogPresenter(nullptr);
    run.chosen = AfxGetFileName(request);
    SetFileDialogPresenter(previous);
    return run;
}
