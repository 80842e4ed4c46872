#pragma once
// File dialogs of the framework (open, save as). Tests replace the presentation with a
// function that answers a path, as they do for message boxes.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

struct FileDialogRequest {
    QString caption;
    QStringList filters;  // in order, as shown: "Bitmap (*.bmp)", ...
    QString fileName;     // proposed name or folder
    QString defaultSuffix; // without the dot: added to a name typed without one (saving)
    bool save = false;
    QWidget* owner = nullptr;
};

using FileDialogPresenter = std::function<QString(const FileDialogRequest&)>;

// The chosen path, empty when the user cancelled.
QString AfxGetFileName(const FileDialogRequest& request);
// Replaces the presenter; returns the previous one. An empty one restores Qt's dialog.
FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter);
