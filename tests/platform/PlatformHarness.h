/*
 * Builds an application, a main frame and one document template for a test, and takes them down
 * again when its Harness goes out of scope. Opening a document through m_template gives a TestDoc
 * shown by a TestView inside a TestFrame. The print hooks and the frame's destruction append
 * strings to Log(), one list for the whole program; it outlives every Harness, so the constructor
 * empties it after setup.
 */
#pragma once
// A tiny application of its own for the platform tests: one test document type ("Prueba",
// extension .tst) with a view that draws a marker, inside a plain main frame.

#include "platform/CDocTemplate.h"
#include "platform/CDocument.h"
#include "platform/CMDIChildWnd.h"
#include "platform/CMDIFrameWnd.h"
#include "platform/CScrollView.h"
#include "platform/CWinApp.h"

#include <QApplication>
#include <QIODevice>
#include <QPainter>
#include <QPointer>
#include <QStringList>
#include <memory>

struct HarnessLog {
    QStringList events;
};
inline HarnessLog& Log()
{
    static HarnessLog log;
    return log;
}

class TestDoc : public CDocument {
public:
    QByteArray m_data;
    // One-shot: set to true, it makes the next OnNewDocument fail and clears itself. It is static
    // because the template creates the document, so a test has no object to set beforehand.
    static inline bool s_failNextNew = false;

    bool OnNewDocument() override
    {
        if (s_failNextNew) {
            s_failNextNew = false;
            return false;
        }
        return CDocument::OnNewDocument();
    }
    void Serialize(QIODevice& file, bool storing) override
    {
        if (storing)
            file.write(m_data);
        else
            m_data = file.readAll();
    }
};

class TestView : public CScrollView {
public:
    QPoint m_marker{50, 50};
    int m_nUpdates = 0;
    void OnDraw(QPainter* pDC) override { pDC->fillRect(QRect(m_marker, QSize(4, 4)), Qt::black); }
    void OnUpdate(CView* s, LPARAM h, QObject* o) override
    {
        ++m_nUpdates;
        CScrollView::OnUpdate(s, h, o);
    }
    void OnBeginPrinting(QPainter*, CPrintInfo*) override { Log().events << QStringLiteral("begin"); }
    void OnPrint(QPainter* p, CPrintInfo* i) override
    {
        Log().events << QStringLiteral("print %1").arg(i->m_nCurPage);
        CScrollView::OnPrint(p, i);
    }
    void OnEndPrinting(QPainter*, CPrintInfo*) override { Log().events << QStringLiteral("end"); }
};

class TestFrame : public CMDIChildWnd {
public:
    void OnDestroy() override
    {
        Log().events << QStringLiteral("destroy %1 doc=%2")
                            .arg(windowTitle())
                            .arg(GetActiveDocument() ? GetActiveDocument()->GetTitle() : QStringLiteral("none"));
    }
};

class Harness {
public:
    Harness()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        m_app = std::make_unique<CWinApp>();
        m_frame = new CMDIFrameWnd;
        m_app->SetMainWnd(m_frame);
        // The fields are separated by newlines and the first is empty. Without the leading newline
        // each later field would move up one place.
        auto t = CDocTemplate::Make<TestDoc, TestFrame, TestView>(
            200, QStringLiteral("\nPrueba\nPrueba\nPruebas (*.tst)\n.tst\nZOLV.Test\nZOLV Test"));
        // Taken before the move below, which gives the ownership away.
        m_template = t.get();
        m_app->AddDocTemplate(std::move(t));
        m_frame->resize(900, 700);
        m_frame->show();
        Log().events.clear();
    }
    ~Harness()
    {
        // The QPointer is null if the test has already destroyed the frame.
        if (m_frame)
            m_frame->DestroyWindow();
        // Runs pending deleteLater calls now, while the application object still exists; the
        // second pass takes those posted during its destruction.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_app.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Deferred deletions done, so what was closed is gone.
    static void Flush() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<CWinApp> m_app;
    QPointer<CMDIFrameWnd> m_frame;
    CDocTemplate* m_template = nullptr;
};
