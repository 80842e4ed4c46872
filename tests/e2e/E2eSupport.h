#pragma once
// Helpers for driving the started program as a user does: toolbar buttons, menu items, the
// image bar's tree, and pictures read straight from their files to compare against.

#include "app/CMainFrame.h"
#include "detect/CDetectorDlg.h"
#include "dictionary/CImageBar.h"
#include "figure/CBezierView.h"
#include "image/CDib.h"
#include "image/CEdgeDetector.h"
#include "image/CPixelMatrix.h"
#include "platform/CMDIChildWnd.h"
#include "platform/FileDialog.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/DetectorOptions.h"
#include "support/TempDictionary.h"
#include "support/WaitFor.h"
#include "ui_DetectorDlg.h"
#include "workspace/CRecognitionJob.h"
#include "workspace/CZOLVView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyleHints>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

inline QString Sample(const char* name) { return QStringLiteral(ZOLV_BINARY_DIR "/samples/") + name; }

// An 8-bit grey picture, row 0 at the top.
struct Grey {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    bool operator==(const Grey&) const = default;
};

// Where two pictures of one size differ: the count and the first place, for failure messages.
inline std::string Differences(const Grey& a, const Grey& b)
{
    if (a.width != b.width || a.height != b.height)
        return "sizes differ";
    int count = 0;
    int first = -1;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (a.pixels[i] != b.pixels[i]) {
            if (first < 0)
                first = int(i);
            ++count;
        }
    }
    if (count == 0)
        return "same";
    return std::to_string(count) + " pixels differ, first at " + std::to_string(first % a.width) + "," +
           std::to_string(first / a.width);
}

inline std::uint32_t Le32(const QByteArray& b, int at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// Reads an uncompressed bottom-up 8-bit BMP file by its own header fields, not through CDib.
inline Grey ReadGreyFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = file.readAll();
    if (b.size() < 54)
        return {};
    Grey g;
    const std::uint32_t offset = Le32(b, 10);
    g.width = int(Le32(b, 18));
    g.height = int(Le32(b, 22));
    const int stride = (g.width + 3) & ~3;
    if (qint64(offset) + qint64(stride) * g.height > b.size())
        return {};
    g.pixels.resize(std::size_t(g.width) * std::size_t(g.height));
    for (int y = 0; y < g.height; ++y)
        std::memcpy(&g.pixels[std::size_t(y) * std::size_t(g.width)], b.constData() + offset + (g.height - 1 - y) * stride,
                    std::size_t(g.width));
    return g;
}

// What the picture in memory holds now, top row first.
inline Grey PictureOf(const CDib& dib)
{
    Grey g;
    if (dib.GetBitsPerPixel() != 8 || !dib.m_pBits)
        return g;
    g.width = dib.GetPixelSize().width();
    g.height = dib.GetPixelSize().height();
    g.pixels.resize(std::size_t(g.width) * std::size_t(g.height));
    for (int y = 0; y < g.height; ++y)
        std::memcpy(&g.pixels[std::size_t(y) * std::size_t(g.width)],
                    dib.m_pBits + std::size_t(dib.m_nLastRow - y) * std::size_t(dib.m_nStride), std::size_t(g.width));
    return g;
}

// Failure messages name the size; SamePicture says where pictures differ.
inline void PrintTo(const Grey& g, std::ostream* os) { *os << g.width << "x" << g.height << " picture"; }

inline ::testing::AssertionResult SamePicture(const Grey& actual, const Grey& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Differences(actual, expected);
}

// A picture holds only black outlines on white.
inline bool IsEdgeMap(const Grey& g)
{
    bool black = false;
    bool white = false;
    for (std::uint8_t v : g.pixels) {
        if (v != 0 && v != 255)
            return false;
        (v == 0 ? black : white) = true;
    }
    return black && white;
}

// The viewport shows the picture's greys from its top-left corner (not scrolled), over at least
// `least` pixels each way.
inline ::testing::AssertionResult ShowsPicture(CZOLVView* view, const Grey& g, int least = 50)
{
    QApplication::processEvents();
    const QImage shown = view->viewport()->grab().toImage();
    const int w = std::min(shown.width(), g.width);
    const int h = std::min(shown.height(), g.height);
    if (w < least || h < least)
        return ::testing::AssertionFailure() << "viewport too small: " << shown.width() << "x" << shown.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int v = g.at(x, y);
            if (shown.pixel(x, y) != qRgb(v, v, v))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " shows " << std::hex
                                                     << shown.pixel(x, y) << " for " << std::dec << v;
        }
    }
    return ::testing::AssertionSuccess();
}

// The edge map a detector makes of the picture, run here on this thread without progress.
inline Grey Detected(const Grey& picture, CEdgeDetector& detector)
{
    CPixelMatrix m;
    if (!m.Create(picture.height, picture.width))
        return {};
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(m.m_pRows[y], &picture.pixels[std::size_t(y) * std::size_t(picture.width)], std::size_t(picture.width));
    if (!detector.Detect(m))
        return {};
    Grey out = picture;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(&out.pixels[std::size_t(y) * std::size_t(picture.width)], m.m_pRows[y], std::size_t(picture.width));
    return out;
}

inline QAction* ToolBarAction(QToolBar* bar, unsigned id)
{
    for (QAction* a : bar->actions()) {
        if (!a->isSeparator() && a->data().toUInt() == id)
            return a;
    }
    return nullptr;
}

inline QToolButton* ToolButton(QToolBar* bar, unsigned id)
{
    QAction* a = ToolBarAction(bar, id);
    return a ? qobject_cast<QToolButton*>(bar->widgetForAction(a)) : nullptr;
}

// Presses a toolbar button once its state says it is enabled, as a user would wait for it.
inline ::testing::AssertionResult ClickToolButton(CMainFrame* frame, QToolBar* bar, unsigned id)
{
    QToolButton* button = ToolButton(bar, id);
    if (!button)
        return ::testing::AssertionFailure() << "no button for command " << id;
    frame->UpdateCommandUI();
    if (!WaitFor([&] { return button->isEnabled(); }, 2000))
        return ::testing::AssertionFailure() << "button " << id << " stays disabled";
    QTest::mouseClick(button, Qt::LeftButton);
    return ::testing::AssertionSuccess();
}

// The item of a menu bar popup, found by the texts the user reads ("&Archivo", "&Salir").
inline QAction* MenuItem(CMainFrame* frame, const QString& popup, const QString& item)
{
    for (QAction* top : frame->menuBar()->actions()) {
        if (!top->menu() || top->text() != popup || !top->isVisible())
            continue;
        QMenu* menu = top->menu();
        emit menu->aboutToShow(); // enabling is computed as the menu opens
        for (QAction* a : menu->actions()) {
            if (a->text() == item)
                return a;
        }
    }
    return nullptr;
}

inline ::testing::AssertionResult ChooseMenuItem(CMainFrame* frame, const QString& popup, const QString& item)
{
    QAction* a = MenuItem(frame, popup, item);
    if (!a)
        return ::testing::AssertionFailure() << "no item " << item.toStdString() << " in " << popup.toStdString();
    if (!a->isEnabled())
        return ::testing::AssertionFailure() << item.toStdString() << " is disabled";
    a->trigger();
    return ::testing::AssertionSuccess();
}

inline QTreeWidgetItem* FindTreeItem(QTreeWidget* tree, const QString& name)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Selects the item with a click and presses the space bar in the tree.
inline ::testing::AssertionResult MarkInTree(QTreeWidget* tree, const QString& name)
{
    QTreeWidgetItem* item = FindTreeItem(tree, name);
    if (!item)
        return ::testing::AssertionFailure() << "no tree item " << name.toStdString();
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    if (tree->currentItem() != item)
        return ::testing::AssertionFailure() << "a click did not select " << name.toStdString();
    QTest::keyClick(tree, Qt::Key_Space);
    return ::testing::AssertionSuccess();
}

// Answers the next file dialogs with a path for as long as it lives; keeps the requests.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString path) : m_path(std::move(path))
    {
        m_previous = SetFileDialogPresenter([this](const FileDialogRequest& r) {
            m_requests.append(r);
            return m_path;
        });
    }
    ~FileDialogAnswer() { SetFileDialogPresenter(m_previous); }
    void SetPath(const QString& path) { m_path = path; }
    const QList<FileDialogRequest>& Requests() const { return m_requests; }

private:
    QString m_path;
    QList<FileDialogRequest> m_requests;
    FileDialogPresenter m_previous;
};

// Runs fn on the modal dialog of type T once it is up (polled by a timer, with a deadline).
template <typename T, typename Fn>
void WhenModal(Fn fn)
{
    auto* timer = new QTimer;
    auto deadline = std::make_shared<QDeadlineTimer>(5000);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, fn] {
        if (auto* dlg = dynamic_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            fn(dlg);
        } else if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the dialog never came up";
        }
    });
    timer->start(10);
}

// The program started on a dictionary of its own, its main frame on the screen; no run of a
// detector may outlive the test.
class ProgramFlow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartProgram()); }
    void TearDown() override
    {
        EXPECT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }, m_nRunsEndMs));
    }

    void StartProgram()
    {
        ASSERT_TRUE(m_app.Start());
        m_frame = m_app.MainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
        m_tree = m_frame->GetImageBar()->GetTree();
    }

    // "Abrir" from the toolbar, the dialog answered with `path`; the new picture's view, or
    // null when no window came up.
    CZOLVView* OpenPicture(const QString& path)
    {
        FileDialogAnswer answer(path);
        const auto before = m_frame->GetChildFrames().size();
        EXPECT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_FILE_OPEN));
        if (m_frame->GetChildFrames().size() != before + 1)
            return nullptr;
        return qobject_cast<CZOLVView*>(m_frame->GetActiveView());
    }

    // Double click on the image's label in the tree: its figure's view.
    CBezierView* OpenFromTree(const QString& name)
    {
        QTreeWidgetItem* item = FindTreeItem(m_tree, name);
        EXPECT_TRUE(item) << name.toStdString();
        if (!item)
            return nullptr;
        m_tree->scrollToItem(item);
        const QPoint at = m_tree->visualItemRect(item).center();
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, at);
        for (QLineEdit* editor : m_tree->findChildren<QLineEdit*>())
            EXPECT_FALSE(editor->isVisible()) << "a double click opens, it does not rename";
        return qobject_cast<CBezierView*>(m_frame->GetActiveView());
    }

    // The options dialog from the toolbar, switched from Shen-Castan to Canny with the keyboard
    // and confirmed; false when no dialog came up.
    bool ChooseCannyInTheOptions()
    {
        bool seen = false;
        WhenModal<CDetectorDlg>([&](CDetectorDlg* dlg) {
            seen = true;
            QComboBox* combo = dlg->Form()->comboDetector;
            EXPECT_EQ(combo->currentText(), "Shen-Castan (ISEF)");
            QTest::keyClick(combo, Qt::Key_Up);
            EXPECT_EQ(combo->currentText(), "Canny");
            QTest::mouseClick(dlg->Form()->buttonOk, Qt::LeftButton);
        });
        return ClickToolButton(m_frame, m_frame->GetToolBar(), ID_OPTIONS) && seen;
    }

    // A button of the image bar, found by its command.
    void BarButton(unsigned id)
    {
        auto* b = m_frame->GetImageBar()->findChild<QToolButton*>(QStringLiteral("button%1").arg(id));
        ASSERT_TRUE(b) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // The tree's label editor while one is open.
    QLineEdit* Editor() const
    {
        for (QLineEdit* e : m_tree->viewport()->findChildren<QLineEdit*>()) {
            if (e->isVisible())
                return e;
        }
        return nullptr;
    }

    // Selects the item with a click, unless it is selected already: a click on the selected
    // label would open it for editing.
    void Select(const QString& name)
    {
        QTreeWidgetItem* item = FindTreeItem(m_tree, name);
        ASSERT_TRUE(item) << name.toStdString();
        if (m_tree->currentItem() == item)
            return;
        m_tree->scrollToItem(item);
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, m_tree->visualItemRect(item).center());
        ASSERT_EQ(m_tree->currentItem(), item);
    }

    TempDictionary m_dict;
    AppFixture m_app{m_dict.Folder()};
    CMainFrame* m_frame = nullptr;
    QTreeWidget* m_tree = nullptr;
    int m_nRunsEndMs = 20000;
};
// Flows that type names into the tree's label editor. A click on the selected label starts
// editing after the double-click interval: kept short.
class LabelFlow : public ProgramFlow {
protected:
    void SetUp() override
    {
        m_nDoubleClick = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(100);
        ProgramFlow::SetUp();
    }
    void TearDown() override
    {
        ProgramFlow::TearDown();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_nDoubleClick);
    }

    // Types the label into the open label editor as keys (ASCII) or typed text (anything
    // else, one whole character at a time: Qt Test's key tables know only ASCII), then
    // presses Enter.
    void TypeLabel(const QString& text)
    {
        ASSERT_TRUE(WaitFor([this] { return Editor() != nullptr; }, 5000)) << "no label editor";
        QLineEdit* editor = Editor();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.unicode() < 128) {
                QTest::keyClick(editor, c.toLatin1());
                continue;
            }
            const QString typed = c.isHighSurrogate() && i + 1 < text.size() ? text.mid(i++, 2) : QString(c);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
            QApplication::sendEvent(editor, &press);
            QApplication::sendEvent(editor, &release);
        }
        ASSERT_EQ(editor->text(), text) << "the editor took the name as typed";
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([this] { return Editor() == nullptr; }, 5000));
    }

    int m_nDoubleClick = 400;
};

} // namespace e2e
