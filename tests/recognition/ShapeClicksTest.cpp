// Clicks on a sample picture as the window system delivers them: to the window that lies under
// the pointer, which after a first answer may be the shape popup standing over the picture.
#include "app/CMainFrame.h"
#include "app/CZOLVApp.h"
#include "platform/CDocTemplate.h"
#include "platform/CMDIChildWnd.h"
#include "samples/SamplePictures.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"
#include "support/UserLocale.h"
#include "support/WaitFor.h"
#include "workspace/CShapeInfoDlg.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/CZOLVView.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

class ShapeClicks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.Start());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame()));
        view = OpenSample("Img1.bmp");
        ASSERT_TRUE(view);
        view->m_searchNames = QStringList{"Cuadrado", "Triangulo"};
    }
    void TearDown() override { app.Stop(); }

    CZOLVView* OpenSample(const QString& name)
    {
        const std::vector<std::uint8_t> bytes = samples::EncodeBmp8(samples::DrawImg1());
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        file.close();
        CDocument* doc = app.App()->GetDocTemplates().at(0)->OpenDocumentFile(file.fileName());
        return doc ? static_cast<CZOLVView*>(doc->GetFirstView()) : nullptr;
    }

    // A left click at a point of the view, given to whatever window is on top there.
    void ClickOnScreen(QPoint inView)
    {
        const QPoint global = view->viewport()->mapToGlobal(inView);
        QWidget* under = QApplication::widgetAt(global);
        ASSERT_TRUE(under) << inView.x() << "," << inView.y();
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(global));
    }

    static QString Popup(const char* name, const char* area, const char* perimeter)
    {
        return QStringLiteral("Nombre: %1\nÁrea: %2 cm2\nPerimetro: %3 cm").arg(name, area, perimeter);
    }

    TempDictionary dict;
    AppFixture app{dict.Folder()};
    QTemporaryDir dir;
    CZOLVView* view = nullptr;
};

// The popup opens with its corner at the click, so the next click close to it lands on the
// popup: the picture beneath answers it all the same.
TEST_F(ShapeClicks, AClickWhereThePopupStandsGoesToThePictureBeneath)
{
    struct Case {
        QPoint at;        // in the view, inside the popup opened by the click at (50, 50)
        const char* name; // null: nothing qualifies there
    };
    const Case cases[] = {
        {{200, 100}, "Triangulo"}, // on the popup's text
        {{60, 60}, "Cuadrado"},    // on the text again, the same shape
        {{51, 51}, "Cuadrado"},    // on the popup's edge around the text
        {{150, 60}, nullptr},      // between the shapes: the popup goes away
    };
    for (const Case& c : cases) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
        QPointer<CShapeInfoDlg> first = view->m_pShapeInfo;
        ASSERT_TRUE(first);
        ASSERT_TRUE(WaitFor([&] { return first->isVisible(); }));
        ASSERT_TRUE(first->frameGeometry().contains(view->viewport()->mapToGlobal(c.at)))
            << "the case must hit the popup: " << c.at.x() << "," << c.at.y();

        ClickOnScreen(c.at);
        ASSERT_TRUE(WaitFor([&] { return first.isNull(); })) << "the popup of the first click stays at "
                                                            << c.at.x() << "," << c.at.y();
        if (!c.name) {
            EXPECT_EQ(view->m_pShapeInfo, nullptr) << c.at.x() << "," << c.at.y();
            continue;
        }
        ASSERT_TRUE(view->m_pShapeInfo) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(view->m_pShapeInfo->Text(), QString(c.name) == "Cuadrado" ? Popup("Cuadrado", "9.00", "12.00")
                                                                           : Popup("Triangulo", "18.00", "13.00"));
        EXPECT_EQ(view->m_pShapeInfo->pos(), view->viewport()->mapToGlobal(c.at));
    }
}

// The measures keep their decimal point under the user's decimal comma, as the popup's
// fixed texts have them.
TEST_F(ShapeClicks, UnderADecimalCommaLocaleTheMeasuresKeepTheirPoint)
{
    const QStringList locales = UserLocale::CommaLocales();
    if (locales.isEmpty())
        GTEST_SKIP() << UserLocale::Missing();
    view->m_searchNames = QStringList{"Circulo"};
    for (const QString& name : locales) {
        const UserLocale locale(name.toLatin1().constData());
        ASSERT_TRUE(locale.Installed() && UserLocale::DecimalComma()) << name.toStdString();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(94, 239));
        ASSERT_TRUE(view->m_pShapeInfo) << name.toStdString();
        EXPECT_EQ(view->m_pShapeInfo->Text(), Popup("Circulo", "16.61", "14.45")) << name.toStdString();
    }
}

// Where the popup reaches past the picture's window, what lies beneath is not the picture: the
// press is not taken for a click on it.
TEST_F(ShapeClicks, APressOnThePopupBeyondThePictureIsNoClickOnIt)
{
    view->m_searchNames = QStringList{"Hexagono"};
    // The hexagon near the window's right edge, so that the popup reaches past it.
    const QPoint at(std::min(view->viewport()->width() - 30, 400), 250);
    ASSERT_GE(at.x(), 236);
    ASSERT_LT(at.y(), view->viewport()->height());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QPointer<CShapeInfoDlg> popup = view->m_pShapeInfo;
    ASSERT_TRUE(popup);
    const QPoint beyond = view->viewport()->mapToGlobal(at + QPoint(50, 10));
    ASSERT_TRUE(popup->frameGeometry().contains(beyond));
    QWidget* under = QApplication::widgetAt(beyond);
    ASSERT_TRUE(under);
    ASSERT_TRUE(under == popup || popup->isAncestorOf(under));
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(beyond));
    QApplication::processEvents();
    EXPECT_EQ(view->m_pShapeInfo, popup.data()) << "the popup stays";
    EXPECT_TRUE(popup && popup->Text().startsWith("Nombre: Hexagono\n"));
}

// Another picture window brought over the first one lies under the first one's popup: a press
// there is that window's click, and it is made the active one as a click would.
TEST_F(ShapeClicks, APressOnThePopupOverAnotherPictureIsThatPicturesClick)
{
    CZOLVView* other = OpenSample("Img1r.bmp");
    ASSERT_TRUE(other);
    other->m_searchNames = QStringList{"Cuadrado"};
    view->GetParentFrame()->MDIActivate();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QPointer<CShapeInfoDlg> popup = view->m_pShapeInfo;
    ASSERT_TRUE(popup);
    other->GetParentFrame()->MDIActivate();
    app.MainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
    ASSERT_EQ(QApplication::focusWidget(), other);

    ClickOnScreen(QPoint(60, 60));
    ASSERT_TRUE(WaitFor([&] { return other->m_pShapeInfo != nullptr; }));
    EXPECT_EQ(other->m_pShapeInfo->Text(), Popup("Cuadrado", "9.00", "12.00"));
    EXPECT_EQ(other->m_pShapeInfo->pos(), other->viewport()->mapToGlobal(QPoint(60, 60)));
    EXPECT_EQ(view->m_pShapeInfo, popup.data()) << "the first window had no click";
    EXPECT_EQ(app.MainFrame()->GetActiveView(), other);
    // The offscreen platform activates every window shown, the new popup too: the main window's
    // own focus child is what the keyboard goes back to.
    EXPECT_EQ(app.MainFrame()->focusWidget(), other);
}

// The popup's window is under the pointer, yet the press lands on the picture's active window
// and the focus goes to it, as for a click straight on the picture.
TEST_F(ShapeClicks, APressOnThePopupActivatesThePictureBeneath)
{
    CZOLVView* other = OpenSample("Otra.bmp");
    ASSERT_TRUE(other);
    view->GetParentFrame()->MDIActivate();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(view->m_pShapeInfo);
    other->GetParentFrame()->MDIActivate();
    other->GetParentFrame()->move(300, 300);
    app.MainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
    ASSERT_EQ(app.MainFrame()->GetActiveView(), other);
    ASSERT_EQ(QApplication::focusWidget(), other);

    ClickOnScreen(QPoint(150, 60));
    ASSERT_TRUE(WaitFor([&] { return view->m_pShapeInfo == nullptr; }));
    EXPECT_EQ(app.MainFrame()->GetActiveView(), view);
    EXPECT_EQ(app.MainFrame()->focusWidget(), view);
}

// On a screen scaled by a fraction (150 %), the pointer stands between the view's whole points:
// the point taken is the picture pixel under it (cut toward zero), not the nearest whole point,
// both for a press on the picture and for one on the popup standing over it.
TEST_F(ShapeClicks, APressBetweenWholePointsIsThePixelUnderThePointer)
{
    CZOLVView* other = OpenSample("Otra.bmp");
    ASSERT_TRUE(other);
    struct Case {
        bool sample;        // Img1.bmp, else Otra.bmp
        bool onPopup;       // pressed where the popup of a click at (100, 100) stands
        QPointF at;         // in the view
        const char* shape;  // the popup then shown, or null
        const char* status; // the status text then shown, or null
    };
    const Case cases[] = {
        {true, false, {14.7, 50.5}, nullptr, nullptr},       // pixel 14: left of the square
        {true, false, {105.6, 118.6}, "Cuadrado", nullptr},  // its last pixel
        {true, true, {105.6, 110.2}, "Cuadrado", nullptr},
        {true, true, {179.5, 120.0}, nullptr, nullptr},      // pixel 179: left of the triangle
        {false, false, {14.6, 50.5}, nullptr, "(14,50)"},
        {false, false, {0.9, 7.99}, nullptr, "(0,7)"},
    };
    for (const Case& c : cases) {
        CZOLVView* target = c.sample ? view : other;
        SCOPED_TRACE(QString::asprintf("%s %.2f,%.2f", c.sample ? "Img1.bmp" : "Otra.bmp", c.at.x(), c.at.y()).toStdString());
        target->GetParentFrame()->MDIActivate();
        app.MainFrame()->SetMessageText(QString());
        QPointer<CShapeInfoDlg> before;
        if (c.onPopup) {
            QTest::mouseClick(target->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
            before = target->m_pShapeInfo;
            ASSERT_TRUE(before);
            ASSERT_TRUE(WaitFor([&] { return before->isVisible(); }));
        } else {
            delete target->m_pShapeInfo;
            target->m_pShapeInfo = nullptr;
        }
        // Delivered as the window system does: to the window under the pointer, in its own terms.
        const QPointF global = target->viewport()->mapToGlobal(c.at);
        QWidget* under = QApplication::widgetAt(QPoint(qFloor(global.x()), qFloor(global.y())));
        ASSERT_TRUE(under);
        ASSERT_EQ(c.onPopup, before && (under == before || before->isAncestorOf(under)));
        QMouseEvent press(QEvent::MouseButtonPress, under->mapFromGlobal(global), global, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(under, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, under->mapFromGlobal(global), global, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(under, &release);
        if (c.onPopup) {
            ASSERT_TRUE(WaitFor([&] { return before.isNull(); }));
        }
        if (c.shape) {
            ASSERT_TRUE(target->m_pShapeInfo);
            EXPECT_TRUE(target->m_pShapeInfo->Text().startsWith(QStringLiteral("Nombre: %1\n").arg(c.shape)));
            const QPoint whole(int(c.at.x()), int(c.at.y()));
            EXPECT_EQ(target->m_pShapeInfo->pos(), target->viewport()->mapToGlobal(whole));
        } else {
            EXPECT_EQ(target->m_pShapeInfo, nullptr);
        }
        if (c.status) {
            EXPECT_EQ(app.MainFrame()->GetMessageText(), c.status);
        }
    }
}

} // namespace
