#include "workspace/CShapeInfoDlg.h"
#include "workspace/SampleShapes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct LookupCase {
    const char* title;
    QPoint point;
    QStringList searched;
    const char* expected; // null: nothing shown
};

TEST(SampleShapes, AClickFindsTheFirstSearchedShapeOfItsTitlesSet)
{
    const QStringList all1 = {"Cuadrado", "Triangulo", "Circulo", "Pentagono", "Hexagono", "Rectangulo"};
    const LookupCase cases[] = {
        {"Img1.bmp", {50, 50}, {"Cuadrado"}, "Cuadrado"},
        {"Img1.bmp", {50, 50}, {"Circulo"}, nullptr},
        {"Img1.bmp", {50, 50}, {}, nullptr},
        {"Img1.bmp", {50, 50}, {"cuadrado"}, nullptr},
        {"Img1", {106, 50}, {"Cuadrado"}, nullptr},
        {"Img1", {105, 118}, {"Cuadrado"}, "Cuadrado"},
        {"Img1", {15, 31}, {"Cuadrado"}, "Cuadrado"},
        {"Img1", {50, 119}, {"Cuadrado"}, nullptr},
        {"Img1r", {250, 100}, all1, "Triangulo"},
        {"Img1rg", {100, 200}, all1, "Circulo"},
        {"Img1r.bmp", {300, 400}, all1, "Pentagono"},
        {"Img1rg.bmp", {300, 250}, all1, "Hexagono"},
        {"Img1", {100, 400}, all1, "Rectangulo"},
        {"Img1", {200, 160}, all1, nullptr},
        {"Img2", {10, 100}, {"Rectangulo"}, "Rectangulo"},
        {"Img2.bmp", {300, 200}, {"Rectangulo"}, "Rectangulo"},
        {"Img2r", {100, 258}, {"Rectangulo"}, "Rectangulo"},
        {"Img2rg", {150, 8}, {"Rectangulo"}, "Rectangulo"},
        {"Img2r.bmp", {240, 100}, {"Tenedor", "Cuchara"}, "Tenedor"},
        {"Img2rg.bmp", {60, 100}, {"Tenedor", "Cuchara"}, "Cuchara"},
        {"Img2", {140, 100}, {"Cuchillo"}, "Cuchillo"},
        {"Img2", {50, 50}, {"Cuadrado"}, nullptr}, // a set 1 shape at a set 1 place
        {"img1.bmp", {50, 50}, {"Cuadrado"}, nullptr},
        {"Img1.bmp:2", {50, 50}, {"Cuadrado"}, nullptr},
        {"Otra.bmp", {50, 50}, {"Cuadrado"}, nullptr},
    };
    for (const auto& c : cases) {
        const SampleShape* s = FindSampleShape(c.title, c.point, c.searched);
        if (!c.expected) {
            EXPECT_EQ(s, nullptr) << c.title << " " << c.point.x() << "," << c.point.y();
        } else {
            ASSERT_NE(s, nullptr) << c.title << " " << c.point.x() << "," << c.point.y();
            EXPECT_STREQ(s->name, c.expected) << c.title;
        }
    }
}

TEST(SampleShapes, TitlesAreComparedWhole)
{
    EXPECT_EQ(SampleSetOfTitle("Img1"), 1);
    EXPECT_EQ(SampleSetOfTitle("Img1rg.bmp"), 1);
    EXPECT_EQ(SampleSetOfTitle("Img2r"), 2);
    EXPECT_EQ(SampleSetOfTitle("Img2rg.bmp"), 2);
    for (const char* t : {"", "Img", "Img3", "Img1.BMP", "IMG2", "Img1 ", "Img1.bmp:1", "Img2.bmp.bmp"})
        EXPECT_EQ(SampleSetOfTitle(t), 0) << t;
}

TEST(SampleShapes, MeasuresOfTheShapes)
{
    const SampleShape* square = FindSampleShape("Img1", {50, 50}, {"Cuadrado"});
    ASSERT_TRUE(square);
    EXPECT_EQ(QString::asprintf("%2.2f %2.2f", square->area, square->perimeter), "9.00 12.00");
    const SampleShape* circle = FindSampleShape("Img1", {100, 200}, {"Circulo"});
    ASSERT_TRUE(circle);
    EXPECT_EQ(QString::asprintf("%2.2f %2.2f", circle->area, circle->perimeter), "16.61 14.45");
    const SampleShape* frame = FindSampleShape("Img2", {10, 100}, {"Rectangulo"});
    ASSERT_TRUE(frame);
    EXPECT_EQ(QString::asprintf("%2.2f %2.2f", frame->area, frame->perimeter), "56.00 30.00");
}

TEST(ShapeInfoPopup, ShowsAtItsPointWithoutTakingTheFocus)
{
    QWidget view;
    auto* field = new QLineEdit(&view);
    view.show();
    view.activateWindow();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));

    CShapeInfoDlg popup(&view);
    EXPECT_FALSE(popup.isVisible()) << "not visible before it is placed";
    popup.CreateAt(120, 80);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.pos(), QPoint(120, 80));
    EXPECT_TRUE(popup.isWindow());
    EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(popup.m_pParent, &view);
    EXPECT_TRUE(popup.m_text->isReadOnly());
    EXPECT_EQ(QApplication::activeWindow(), &view);
    EXPECT_EQ(QApplication::focusWidget(), field);

    popup.AppendText("Nombre: Cuchillo", false);
    popup.AppendText("Área: 4.55 cm2", false);
    popup.AppendText("Perimetro: 12.00 cm", true);
    EXPECT_EQ(popup.Text(), "Nombre: Cuchillo\nÁrea: 4.55 cm2\nPerimetro: 12.00 cm");
}

TEST(ShapeInfoPopup, TextsAreCutToTheLineBuffer)
{
    QWidget view;
    CShapeInfoDlg popup(&view);
    popup.CreateAt(0, 0);
    popup.AppendText(QString(120, QChar(u'n')), false);
    popup.AppendText(QString(120, QChar(u'p')), true);
    EXPECT_EQ(popup.Text(), QString(97, QChar(u'n')) + "\n" + QString(99, QChar(u'p')));
}

} // namespace
