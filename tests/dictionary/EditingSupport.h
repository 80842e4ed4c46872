#pragma once
// Drives the image bar of the started program as a user does: its buttons, clicks and double
// clicks in the tree, typing in a label editor.

#include "app/CMainFrame.h"
#include "app/CZOLVApp.h"
#include "dictionary/CImageBar.h"
#include "figure/CBezierDoc.h"
#include "platform/CDocTemplate.h"
#include "platform/CMDIChildWnd.h"
#include "platform/CView.h"
#include "resource.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QMdiArea>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class BarDriver {
public:
    explicit BarDriver(CMainFrame* frame)
        : m_frame(frame), m_bar(frame->GetImageBar()), m_tree(m_bar->GetTree()),
          m_nDoubleClick(QGuiApplication::styleHints()->mouseDoubleClickInterval())
    {
        // The tree waits this long before it edits a clicked label: keep the tests quick.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(100);
    }
    ~BarDriver() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_nDoubleClick); }

    CImageBar* Bar() const { return m_bar; }
    QTreeWidget* Tree() const { return m_tree; }

    void Button(unsigned id)
    {
        auto* b = m_bar->findChild<QToolButton*>(QStringLiteral("button%1").arg(id));
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void NewGroup() { Button(ID_NEW_GROUP); }
    void AddImage() { Button(ID_ADD_IMAGE); }
    void Delete() { Button(ID_DELETE_ITEM); }

    // Clicks an item that is not selected yet (a click on the selected one starts editing).
    void Select(QTreeWidgetItem* item)
    {
        ASSERT_NE(item, nullptr);
        if (m_bar->GetSelectedItem() == item)
            return;
        m_tree->scrollToItem(item);
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, m_tree->visualItemRect(item).center());
        ASSERT_EQ(m_bar->GetSelectedItem(), item);
    }
    void DoubleClick(QTreeWidgetItem* item)
    {
        Select(item);
        QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, m_tree->visualItemRect(item).center());
    }
    // Starts editing by the tree's own gesture: a click on the label of the selected item.
    // Right after an editing closed, the tree takes the first click on that item as a plain one.
    void ClickToEdit(QTreeWidgetItem* item)
    {
        Select(item);
        for (int attempt = 0; attempt < 2 && !Editor(); ++attempt) {
            QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, m_tree->visualItemRect(item).center());
            WaitFor([this] { return Editor() != nullptr; }, 2 * QApplication::doubleClickInterval());
        }
    }

    QLineEdit* Editor() const
    {
        for (QLineEdit* e : m_tree->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    bool WaitForEditor() const { return WaitFor([this] { return Editor() != nullptr; }, 5000); }
    // Replaces the label's text and presses Enter (or Escape when cancel).
    void Type(const QString& text, bool cancel = false)
    {
        ASSERT_TRUE(WaitForEditor());
        QLineEdit* editor = Editor();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, cancel ? Qt::Key_Escape : Qt::Key_Return);
        ASSERT_TRUE(WaitFor([this] { return Editor() == nullptr; }, 5000));
    }

    QTreeWidgetItem* Group(const QString& name) const
    {
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            if (m_tree->topLevelItem(i)->text(0) == name)
                return m_tree->topLevelItem(i);
        return nullptr;
    }
    QTreeWidgetItem* Image(const QString& name) const
    {
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            for (int k = 0; k < m_tree->topLevelItem(i)->childCount(); ++k)
                if (m_tree->topLevelItem(i)->child(k)->text(0) == name)
                    return m_tree->topLevelItem(i)->child(k);
        return nullptr;
    }

    QList<CMDIChildWnd*> FigureWindows() const
    {
        QList<CMDIChildWnd*> list;
        for (CMDIChildWnd* f : m_frame->GetChildFrames())
            if (qobject_cast<CBezierDoc*>(f->GetActiveDocument()) && !f->IsDestroyed())
                list << f;
        return list;
    }

private:
    CMainFrame* m_frame;
    CImageBar* m_bar;
    QTreeWidget* m_tree;
    int m_nDoubleClick;
};

inline int ImageKey(TempDictionary& dict, const QString& name)
{
    return dict.Scalar(QStringLiteral("SELECT nro_imagen FROM Imagen WHERE nombre = ?"), {name}).toInt();
}

// Every row of the three tables, to tell that nothing changed.
inline QList<QVariantList> Dump(TempDictionary& dict)
{
    QList<QVariantList> rows;
    rows += dict.Rows(QStringLiteral("SELECT 'G', * FROM Grupo ORDER BY nro_grupo"));
    rows += dict.Rows(QStringLiteral("SELECT 'I', * FROM Imagen ORDER BY nro_imagen"));
    rows += dict.Rows(QStringLiteral("SELECT 'C', * FROM Curvas ORDER BY rowid"));
    return rows;
}

// The program started on a copy of the sample dictionary, its main window maximized, its image
// bar driven by `bar`.
class SampleBarTest : public ::testing::Test {
protected:
    void Start()
    {
        ASSERT_TRUE(app.Start());
        app.MainFrame()->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame()));
        bar = std::make_unique<BarDriver>(app.MainFrame());
    }
    void TearDown() override { bar.reset(); }

    TempDictionary dict{TempDictionary::Sample};
    AppFixture app{dict.Folder()};
    std::unique_ptr<BarDriver> bar;
};
