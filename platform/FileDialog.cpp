#include "platform/FileDialog.h"

#include <QFileDialog>

namespace {
FileDialogPresenter g_presenter;

QString ShowQtFileDialog(const FileDialogRequest& r)
{
    QFileDialog dialog(r.owner, r.caption);
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.filters.isEmpty())
        dialog.setNameFilters(r.filters);
    if (!r.fileName.isEmpty())
        dialog.selectFile(r.fileName);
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
