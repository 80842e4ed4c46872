// Clicks on a sample picture as the window system delivers them: to the window that lies under
// the pointer, which after a first answer may be the shape popup standing over the picture.
#include "app/CMainFrame.h"
#include "app/CZOLVApp.h"
#include "platform/CDocTemplate.h"
#include "platform/CMDIChildWnd.h"
#include "samples/SamplePictures.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"
#include "support/WaitFor.h"
#include "workspace/CShapeInfoDlg.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/CZOLVView.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

class ShapeClicks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.Start());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame()));
        const std::vector<std::uint8_t> bytes = samples::EncodeBmp8(samples::DrawImg1());
        const QString path = dir.filePath("Img1.bmp");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        file.close();
        CDocument* doc = app.App()->GetDocTemplates().at(0)->OpenDocumentFile(path);
        ASSERT_TRUE(doc);
        view = static_cast<CZOLVView*>(doc->GetFirstView());
        ASSERT_TRUE(view);
        view->m_searchNames = QStringList{"Cuadrado", "Triangulo"};
    }
    void TearDown() override { app.Stop(); }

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

} // namespace
