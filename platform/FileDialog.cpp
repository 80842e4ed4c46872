#include "platform/FileDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <memory>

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

// Qt's dialog reads a typed name with a double quote in it as a list of quoted names ("a" "b"):
// it would save under whatever stands between two quotes, and not find a file to open. Only
// one name is ever asked for.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    QString m_strQuotedPath; // chosen for a name with a quote; empty otherwise

    void accept() override
    {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = edit ? edit->text() : QString();
        if (!typed.contains(u'"')) {
            QFileDialog::accept();
            return;
        }
        QString path = directory().absoluteFilePath(typed);
        // A folder is gone into before any extension is added, as the dialog does.
        if (QFileInfo(path).isDir()) {
            setDirectory(path);
            edit->clear();
            return;
        }
        if (!defaultSuffix().isEmpty() && !QFileInfo(path).fileName().contains(u'.'))
            path += u'.' + defaultSuffix();
        const QFileInfo info(path);
        if (acceptMode() != AcceptSave) {
            // Left to the dialog, the part between the quotes is looked for, and another file
            // of that name would be opened.
            if (!info.isFile()) {
                QMessageBox::warning(this, windowTitle(),
                                     QCoreApplication::translate("QFileDialog", "%1\nFile not found.\nPlease verify the "
                                                                                "correct file name was given.")
                                         .arg(typed));
                return;
            }
            m_strQuotedPath = path;
            QDialog::accept();
            return;
        }
        // Asked as the dialog itself asks, in its own words.
        if (info.exists() && !testOption(DontConfirmOverwrite)) {
            const QString question =
                QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?").arg(info.fileName());
            if (QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
                return;
        }
        m_strQuotedPath = path;
        QDialog::accept();
    }
};

// Qt sizes the size, type and date columns for short English texts and the dialog for what it
// held before its filters and folder were set: in Spanish, or with a bigger font, the columns
// came out cut and the dialog narrower than its own hint. Done once, for the folder it opens on,
// so it never undoes what the user sizes afterwards.
void FitToContent(QFileDialog& dialog)
{
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        for (int column = 1; column < view->header()->count(); ++column) {
            const int width = view->columnWidth(column);
            view->resizeColumnToContents(column);
            if (view->columnWidth(column) < width)
                view->setColumnWidth(column, width);
        }
        view->updateGeometry();
    }
    if (dialog.layout())
        dialog.layout()->activate();
    // Only wider: the hint's height follows the number of files, which the list scrolls.
    QSize want(std::max(dialog.sizeHint().width(), dialog.width()), dialog.height());
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const int missing = view->header()->length() - view->viewport()->width();
        if (missing > 0 && view->isVisibleTo(&dialog))
            want.rwidth() = std::max(want.width(), dialog.width() + missing);
    }
    const QScreen* screen = dialog.screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QSize frame = dialog.frameGeometry().size() - dialog.size();
    want = want.boundedTo(room.size() - frame);
    if (want == dialog.size())
        return;
    dialog.resize(want);
    // Kept on the screen as it grows.
    QRect placed = dialog.frameGeometry();
    placed.setSize(want + frame);
    if (placed.right() > room.right())
        placed.moveRight(room.right());
    if (placed.bottom() > room.bottom())
        placed.moveBottom(room.bottom());
    if (placed.left() < room.left())
        placed.moveLeft(room.left());
    if (placed.top() < room.top())
        placed.moveTop(room.top());
    dialog.move(placed.topLeft());
}

QString ShowQtFileDialog(const FileDialogRequest& r)
{
    FileDialog dialog(r.owner, r.caption);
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
    if (auto* model = dialog.findChild<QFileSystemModel*>()) {
        auto fitted = std::make_shared<bool>(false);
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [&dialog, fitted](const QString& folder) {
            if (*fitted || QDir(folder) != dialog.directory())
                return;
            *fitted = true;
            // After the listing has taken the folder's rows in.
            QTimer::singleShot(0, &dialog, [&dialog] { FitToContent(dialog); });
        });
    }
    QTimer::singleShot(0, &dialog, [&dialog] { FitToContent(dialog); });
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (!dialog.m_strQuotedPath.isEmpty())
        return dialog.m_strQuotedPath;
    if (dialog.selectedFiles().isEmpty())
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
