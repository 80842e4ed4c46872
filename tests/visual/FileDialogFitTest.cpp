// Qt's file dialog as the program shows it: in Spanish, over its window, on a folder of
// pictures, in the starting font and a bigger one.
#include "FontSize.h"
#include "platform/FileDialog.h"
#include "platform/MessageBoxPresenter.h"
#include "support/RealFileDialog.h"
#include "support/ScaledChild.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

namespace {
int Listed(QTreeView* view) { return view->model() ? view->model()->rowCount(view->rootIndex()) : 0; }

// What column `c` needs for its heading and its texts.
int Needs(QTreeView* view, int c)
{
    return std::max(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c), view->header()->sectionSizeHint(c));
}

// The name column is left as Qt and the user size it: a long name may be cut there.
QStringList CutColumns(QTreeView* view)
{
    QStringList cut;
    for (int c = 1; c < view->header()->count(); ++c) {
        if (view->columnWidth(c) < Needs(view, c))
            cut << QStringLiteral("%1 (%2 of %3)")
                       .arg(view->model()->headerData(c, Qt::Horizontal).toString())
                       .arg(view->columnWidth(c))
                       .arg(Needs(view, c));
    }
    return cut;
}
} // namespace

// Sizes, types and dates whole, and the dialog as wide as it asks for as far as the screen
// allows, still on the screen.
TEST(FileDialogFit, OpensWithEveryColumnWholeAndAtItsSizeWithinTheScreen)
{
    ASSERT_TRUE(AfxLoadQtSpanish());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kPictures = 8;
    for (int i = 0; i < kPictures; ++i) {
        QFile f(dir.filePath(QStringLiteral("Imagen de prueba %1.bmp").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.write(QByteArray(216000 + 1000 * i, 'B')) > 0);
    }
    for (int points : {0, 14}) {
        SCOPED_TRACE(points);
        FontSize font(points);
        QWidget owner;
        owner.resize(640, 480);
        owner.show();
        FileDialogRequest request;
        request.caption = QStringLiteral("Abrir");
        request.filters = {QStringLiteral("Bitmap (*.bmp)"), QStringLiteral("Figuras (*.pgm)"),
                           QStringLiteral("Todos los archivos (*.*)")};
        request.fileName = dir.path() + QLatin1Char('/');
        request.owner = &owner;
        const bool shown = RunRealDialog(request, [&](QFileDialog* dialog) {
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_TRUE(view);
            ASSERT_TRUE(WaitFor([&] { return Listed(view) == kPictures; }, 5000));
            const QRect screen = dialog->screen()->availableGeometry();
            const QSize frame = dialog->frameGeometry().size() - dialog->size();
            const int wanted = std::min(dialog->sizeHint().width(), screen.width() - frame.width());
            WaitFor([&] { return CutColumns(view).isEmpty() && dialog->width() >= wanted; }, 3000);
            EXPECT_EQ(CutColumns(view).join(QStringLiteral(", ")).toStdString(), "");
            EXPECT_GE(dialog->width(), wanted) << "its hint " << dialog->sizeHint().width();
            EXPECT_TRUE(screen.contains(dialog->frameGeometry()))
                << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " "
                << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
        }).shown;
        EXPECT_TRUE(shown);
    }
}

// On a big screen at Qt's scale of 2, where the bigger font's dialog fits whole.
TEST(FileDialogFit, OpensWholeAtAScaleOfTwo)
{
    ZOLV_SKIP_IN_SCALED_CHILD();
    const ScreensFile screens(kBigScreen);
    ASSERT_TRUE(screens.Ok());
    const QString config = screens.Path();
    ExpectChildPasses(config, {QStringLiteral("QT_SCALE_FACTOR=2")},
                      QStringLiteral("FileDialogFit.OpensWithEveryColumnWhole*"), "[  PASSED  ] 1 test.");
}
