#pragma once
// Shared by the figure window tests: opening a figure as the image bar does, and watching what
// the view repaints.

#include "app/CMainFrame.h"
#include "app/CZOLVApp.h"
#include "figure/CBezierDoc.h"
#include "figure/CBezierFrame.h"
#include "figure/CBezierView.h"
#include "platform/CDocTemplate.h"
#include "resource.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"
#include "support/WaitFor.h"

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

inline CDocTemplate* FigureTemplate(CZOLVApp* app)
{
    for (CDocTemplate* t : app->GetDocTemplates())
        if (t->GetDocString(CDocTemplate::docName) == QStringLiteral("Figura"))
            return t;
    return nullptr;
}

// Opens the figure of an image titled with its name, as a double click in the tree does.
inline CBezierDoc* OpenFigure(CZOLVApp* app, int image, const QString& name)
{
    CDocTemplate* t = FigureTemplate(app);
    if (!t)
        return nullptr;
    auto* doc = qobject_cast<CBezierDoc*>(t->OpenDocumentFile(name));
    if (doc)
        doc->LoadCurves(image);
    return doc;
}

// Replaces the figure by a closed ring of `curves` curves round (250, 200): anchors at radius
// 150, control points at `handleRadius`.
inline void MakeRing(CBezier& b, int curves, double handleRadius)
{
    std::vector<int> values;
    const double pi = std::acos(-1.0);
    for (int k = 0; k < curves; ++k)
        for (int j = 0; j < 3; ++j) {
            const double a = 2 * pi * (k + j / 3.0) / curves;
            const double r = j == 0 ? 150 : handleRadius;
            values.push_back(static_cast<int>(250 + r * std::cos(a)));
            values.push_back(static_cast<int>(200 + r * std::sin(a)));
        }
    delete[] b.m_pPoints;
    b.m_pPoints = nullptr;
    b.m_nPoints = 0;
    b.m_bClosed = false;
    b.AddCurves(values.data(), curves);
    b.Close();
}

inline CBezierView* ViewOf(CBezierDoc* doc) { return qobject_cast<CBezierView*>(doc->GetFirstView()); }
inline CBezierFrame* FrameOf(CBezierDoc* doc) { return qobject_cast<CBezierFrame*>(ViewOf(doc)->GetParentFrame()); }

// Collects the region of every paint event the view's drawing surface receives.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* w) : m_widget(w) { w->installEventFilter(this); }
    ~PaintRecorder() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    // Lets pending repaints happen, then forgets them.
    void Settle()
    {
        m_widget->repaint();
        QCoreApplication::processEvents();
        m_painted = QRegion();
        m_count = 0;
    }
    // Waits for the next repaint and answers the area painted meanwhile.
    QRegion WaitForPaint()
    {
        WaitFor([this] { return m_count > 0; }, 5000);
        QCoreApplication::processEvents();
        return m_painted;
    }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_widget && e->type() == QEvent::Paint) {
            m_painted += static_cast<QPaintEvent*>(e)->region();
            ++m_count;
        }
        return false;
    }

private:
    QWidget* m_widget;
    QRegion m_painted;
    int m_count = 0;
};

// The sample's square "Cuadrado" (image 1) in its figure window, the main window maximized:
// anchors (130, 80), (330, 80), (330, 280), (130, 280). The fixtures made from it start the
// paint recorder once the view has settled.
class SquareView : public ::testing::Test {
protected:
    void OpenSquare()
    {
        ASSERT_TRUE(app.Start());
        doc = OpenFigure(app.App(), 1, QStringLiteral("Cuadrado"));
        ASSERT_NE(doc, nullptr);
        view = ViewOf(doc);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(doc->m_bezier.m_nPoints, 13);
        // Room for the whole figure window inside the main window.
        app.MainFrame()->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame()));
        viewport = view->viewport();
    }
    void TearDown() override
    {
        paints.reset();
        app.Messages().Answer({IDNO, IDNO, IDNO});
    }
    QPoint Scroll() const { return QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value()); }

    TempDictionary dict{TempDictionary::Sample};
    AppFixture app{dict.Folder()};
    CBezierDoc* doc = nullptr;
    CBezierView* view = nullptr;
    QWidget* viewport = nullptr;
    std::unique_ptr<PaintRecorder> paints;
};
