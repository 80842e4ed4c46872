#include "platform/FileDialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>

namespace {
FileDialogPresenter g_presenter;

// A filter whose only pattern is "*.*" means every file, as on the desktop the texts come from;
// here that pattern would leave out the names without a dot.
bool IsAllFilesFilter(const QString& filter)
{
    return filter.endsWith(QLatin1String("(*.*)"));
}

void ShowEveryFileFor(QFileDialog& dialog, const QString& filter)
{
    if (!IsAllFilesFilter(filter))
        return;
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        model->setNameFilters({QStringLiteral("*")});
}

QString ShowQtFileDialog(const FileDialogRequest& r)
{
    QFileDialog dialog(r.owner, r.caption);
    // A desktop's own dialog would neither show the names without a dot under "*.*" nor speak
    // the program's language: always Qt's, whatever platform theme is installed.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.filters.isEmpty())
        dialog.setNameFilters(r.filters);
    if (!r.fileName.isEmpty())
        dialog.selectFile(r.fileName);
    dialog.setDefaultSuffix(r.defaultSuffix);
    // After the dialog has applied the chosen filter itself.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        QTimer::singleShot(0, &dialog, [&dialog, filter] { ShowEveryFileFor(dialog, filter); });
    });
    ShowEveryFileFor(dialog, dialog.selectedNameFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
} // namespace

QString AfxGetFileName(const FileDialogRequest& request)
{
    return g_presenter ? g_presenter(request) : ShowQtFileDialog(request);
}

FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter)
{
    FileDialogPresenter previous = std::move(g_presenter);
    g_presenter = std::move(presenter);
    return previous;
}
