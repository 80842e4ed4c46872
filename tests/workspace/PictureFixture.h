/*
 * Starts the application for each test, puts a function that records the request and answers with
 * m_nextPath in place of the file dialog, and undoes both at the end. A test stores a bitmap with
 * Write, passes its path to Open, which goes through the program's own command, and compares what
 * Shown draws with Grey(Where(row, column)).
 */
#pragma once
// The program started as it runs, with picture files in a temporary folder and the file
// dialog answered by the test.

#include "app/CMainFrame.h"
#include "app/CZOLVApp.h"
#include "platform/CDocTemplate.h"
#include "platform/FileDialog.h"
#include "support/AppFixture.h"
#include "support/BmpBuilder.h"
#include "workspace/CChildFrame.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/CZOLVView.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class PictureFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_app.Start());
        m_previousDialog = SetFileDialogPresenter([this](const FileDialogRequest& request) {
            m_dialogs.append(request);
            return m_nextPath;
        });
        m_app.Messages().Clear();
    }
    void TearDown() override
    {
        // The presenter holds a pointer to this fixture, so it must not outlive it.
        SetFileDialogPresenter(m_previousDialog);
        m_app.Stop();
    }

    CMainFrame* Main() const { return m_app.MainFrame(); }
    QMdiArea* Area() const { return Main()->GetMdiArea(); }
    MessageBoxRecorder& Messages() { return m_app.Messages(); }
    CDocTemplate* Pictures() const { return m_app.App()->GetDocTemplates().at(0); }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }

    // "Abrir" with the file dialog answering path.
    CZOLVDoc* Open(const QString& path)
    {
        m_nextPath = path;
        Main()->RouteCommand(57601);
        QApplication::processEvents();
        // This is the document active after the command, or null if there is none.
        return qobject_cast<CZOLVDoc*>(Main()->GetActiveDocument());
    }

    QList<CChildFrame*> Frames() const
    {
        QList<CChildFrame*> frames;
        // A closed frame can still be in the area's list, so destroyed ones are skipped.
        for (QMdiSubWindow* w : Area()->subWindowList())
            if (auto* f = qobject_cast<CChildFrame*>(w); f && !f->IsDestroyed())
                frames.append(f);
        return frames;
    }

    static QImage Shown(CZOLVView* view)
    {
        return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    AppFixture m_app;
    QTemporaryDir m_dir;
    QString m_nextPath;
    QList<FileDialogRequest> m_dialogs;
    FileDialogPresenter m_previousDialog;
};

// A picture whose every pixel tells where it is.
inline std::uint8_t Where(int r, int c)
{
    // One row down adds 7 and one column right adds 3, so neighbours differ. Values stay within 0
    // to 250.
    return std::uint8_t((r * 7 + c * 3) % 251);
}

inline QRgb Grey(int v)
{
    return qRgb(v, v, v);
}
