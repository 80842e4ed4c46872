/*
 * Checks the lookup that turns a click on a sample picture into a shape, and the popup that shows
 * the shape's data. The lookup tests give a picture title, a point and a list of searched names,
 * and compare the entry found, or expect null. The popup tests build a CShapeInfoDlg over a plain
 * view, place it with CreateAt, append lines and read back its position, focus and text. One of
 * them runs the popup suite again in a child process that is given two screens side by side.
 */
#include "workspace/CShapeInfoDlg.h"
#include "workspace/SampleShapes.h"

#include "support/ScaledChild.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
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
    // With every name of set 1 searched, the point alone decides which shape answers, so these
    // cases also show that (200, 160) lies in none of them.
    const QStringList all1 = {"Cuadrado", "Triangulo", "Circulo", "Pentagono", "Hexagono", "Rectangulo"};
    // Cuadrado covers x 15 to 105 and y 31 to 118: (15, 31) and (105, 118) are its first and last
    // pixels, while x 106 and y 119 are already outside. An empty search list finds nothing, and
    // names are matched with their case, so "cuadrado" fails.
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
            // An assertion that ends the test is needed here because the next line reads through
            // the pointer.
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
    // Each title misses by a little: wrong case, a trailing space, a window number or a doubled
    // extension. All must give 0, the answer for no set.
    for (const char* t : {"", "Img", "Img3", "Img1.BMP", "IMG2", "Img1 ", "Img1.bmp:1", "Img2.bmp.bmp"})
        EXPECT_EQ(SampleSetOfTitle(t), 0) << t;
}

TEST(SampleShapes, MeasuresOfTheShapes)
{
    const SampleShape* square = FindSampleShape("Img1", {50, 50}, {"Cuadrado"});
    ASSERT_TRUE(square);
    // Comparing the text rounded to two decimals avoids an exact comparison of floating-point
    // values.
    EXPECT_EQ(QString::asprintf("%2.2f %2.2f", square->area, square->perimeter), "9.00 12.00");
    const SampleShape* circle = FindSampleShape("Img1", {100, 200}, {"Circulo"});
    ASSERT_TRUE(circle);
    EXPECT_EQ(QString::asprintf("%2.2f %2.2f", circle->area, circle->perimeter), "16.61 14.45");
    const SampleShape* frame = FindSampleShape("Img2", {10, 100}, {"Rectangulo"});
    ASSERT_TRUE(frame);
    EXPECT_EQ(QString::asprintf("%2.2f %2.2f", frame->area, frame->perimeter), "56.00 30.00");
}

// Every region of both sets: found inside up to its left and top edges and its last pixel,
// not past any edge (right and bottom excluded), with the measures the popup shows.
TEST(SampleShapes, EveryRegionHasItsEdgesNameAndMeasures)
{
    struct Region {
        const char* title;
        const char* name;
        int left, top, right, bottom;
        const char* measures; // "%2.2f %2.2f" of area and perimeter
    };
    // The last four rows are the sides of one frame, top, left, bottom and right. They share a
    // name and the measures of the whole frame, not of the single side.
    const Region regions[] = {
        {"Img1", "Cuadrado", 15, 31, 106, 119, "9.00 12.00"},
        {"Img1", "Triangulo", 180, 10, 313, 141, "18.00 13.00"},
        {"Img1", "Circulo", 21, 171, 168, 307, "16.61 14.45"},
        {"Img1", "Pentagono", 282, 369, 384, 487, "8.70 7.00"},
        {"Img1", "Hexagono", 236, 202, 410, 330, "10.25 12.00"},
        {"Img1", "Rectangulo", 38, 357, 171, 456, "12.00 14.00"},
        {"Img2", "Tenedor", 219, 56, 263, 234, "6.00 20.00"},
        {"Img2", "Cuchara", 41, 29, 97, 240, "9.75 15.00"},
        {"Img2", "Cuchillo", 129, 31, 160, 238, "4.55 12.00"},
        {"Img2", "Rectangulo", 8, 6, 302, 13, "56.00 30.00"},
        {"Img2", "Rectangulo", 8, 6, 12, 261, "56.00 30.00"},
        {"Img2", "Rectangulo", 6, 256, 303, 260, "56.00 30.00"},
        {"Img2", "Rectangulo", 295, 6, 304, 260, "56.00 30.00"},
    };
    for (const Region& r : regions) {
        const QStringList searched{QString::fromLatin1(r.name)};
        const QString where = QString::asprintf("%s %s %d,%d", r.title, r.name, r.left, r.top);
        // The centre lies clear of the corners where the frame's sides overlap. The left side
        // gives (10, 133), for example, which no other side covers, so the entry found there is
        // the region's own.
        const QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        const SampleShape* own = FindSampleShape(r.title, centre, searched);
        ASSERT_NE(own, nullptr) << where.toStdString();
        EXPECT_STREQ(own->name, r.name);
        EXPECT_EQ(QString::asprintf("%2.2f %2.2f", double(own->area), double(own->perimeter)), r.measures)
            << where.toStdString();
        // The other Rectangulo sides overlap at the corners: any of them may answer there.
        for (const QPoint inside : {QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1),
                                    QPoint(r.left, r.bottom - 1), QPoint(r.right - 1, r.top)}) {
            // Only the name is compared, since at (8, 6) both the top and the left side of the
            // frame contain the point.
            const SampleShape* s = FindSampleShape(r.title, inside, searched);
            ASSERT_NE(s, nullptr) << where.toStdString() << " at " << inside.x() << "," << inside.y();
            EXPECT_STREQ(s->name, r.name);
        }
        // The entry itself is compared here, not its name. One step right of the top side, at
        // (302, 9), the right side still answers with the same name, which is correct, but it must
        // be another entry.
        for (const QPoint outside : {QPoint(r.right, centre.y()), QPoint(centre.x(), r.bottom),
                                     QPoint(r.left - 1, centre.y()), QPoint(centre.x(), r.top - 1)})
            EXPECT_NE(FindSampleShape(r.title, outside, searched), own)
                << where.toStdString() << " at " << outside.x() << "," << outside.y();
    }
}

TEST(ShapeInfoPopup, ShowsAtItsPointWithoutTakingTheFocus)
{
    QWidget view;
    auto* field = new QLineEdit(&view);
    view.show();
    view.activateWindow();
    field->setFocus();
    // Activation arrives asynchronously. Without this wait the focus checks below could run before
    // the view had any focus for the popup to take.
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
    // The view and its field must still be active after the popup is shown, so typing continues to
    // reach the field.
    EXPECT_EQ(QApplication::activeWindow(), &view);
    EXPECT_EQ(QApplication::focusWidget(), field);

    // The last argument is true only for the closing line. Lines added with false are followed by
    // a line break in the text, the closing one is not.
    popup.AppendText("Nombre: Cuchillo", false);
    popup.AppendText("Área: 4.55 cm2", false);
    popup.AppendText("Perimetro: 12.00 cm", true);
    EXPECT_EQ(popup.Text(), "Nombre: Cuchillo\nÁrea: 4.55 cm2\nPerimetro: 12.00 cm");
}

// Near an edge or a corner of the screen the click is on, the popup is moved back so that it
// lies wholly on that screen, as popups do; elsewhere its corner is at the point given.
TEST(ShapeInfoPopup, NearAScreensEdgeItStaysWhollyOnThatScreen)
{
    QWidget view;
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_FALSE(screens.isEmpty());
    for (const QScreen* screen : screens) {
        const QRect room = screen->availableGeometry();
        CShapeInfoDlg probe(&view);
        // The size is read from a popup that has not been placed, because the expected positions
        // must be known before the first CreateAt.
        const QSize size = probe.frameGeometry().size();
        // A popup under half the screen in each direction puts farLeft and farTop beyond the
        // middle, so moving it back can never push it over the left or top edge.
        ASSERT_LT(size.width(), room.width() / 2);
        ASSERT_LT(size.height(), room.height() / 2);
        const int r = room.right();
        const int b = room.bottom();
        // QRect::right() is the last pixel inside, hence the + 1. On a screen with x 0 to 1199, a
        // popup 200 wide gets farLeft 1000 and covers 1000 to 1199 exactly.
        const int farLeft = room.right() + 1 - size.width();
        const int farTop = room.bottom() + 1 - size.height();
        // Holds the point asked for and the corner expected. The row at (farLeft, farTop) is the
        // last position that fits unmoved; the rows after it overrun on the right, at the bottom
        // or on both sides, and only the overrunning coordinate may change.
        struct Case {
            QPoint at;
            QPoint placed;
        } cases[] = {
            {room.topLeft() + QPoint(120, 80), room.topLeft() + QPoint(120, 80)},
            {room.topLeft(), room.topLeft()},
            {{farLeft, farTop}, {farLeft, farTop}},
            {{r - 10, room.top() + 80}, {farLeft, room.top() + 80}},
            {{r, room.top() + 80}, {farLeft, room.top() + 80}},
            {{room.left() + 80, b - 5}, {room.left() + 80, farTop}},
            {{r, b}, {farLeft, farTop}},
            {{r - 1, b - 1}, {farLeft, farTop}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(screen->name().toStdString() + " " + std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
            // A new popup for each case keeps an earlier placement from influencing the next one.
            CShapeInfoDlg popup(&view);
            popup.CreateAt(c.at.x(), c.at.y());
            EXPECT_TRUE(popup.isVisible());
            EXPECT_EQ(popup.pos(), c.placed);
            EXPECT_TRUE(room.contains(popup.frameGeometry()));
        }
    }
}

// The same beside a second screen: a popup at the right edge of the left screen does not reach
// over onto the right one.
TEST(ShapeInfoPopup, BesideAnotherScreenItStaysOnTheScreenOfTheClick)
{
    // The child's filter matches this test too. Skipping it there stops the child from starting a
    // child of its own, and leaves three of the four ShapeInfoPopup tests to pass, which is the
    // count expected below.
    ZOLV_SKIP_IN_SCALED_CHILD();
    // Screen b starts at x 1200, directly where a ends, so a popup placed at x 1199 without
    // correction would spill onto b. The different heights also give each screen its own bottom
    // limit.
    const ScreensFile screens(
        R"({"screens":[{"name":"a","x":0,"y":0,"width":1200,"height":900,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},)"
        R"({"name":"b","x":1200,"y":0,"width":1600,"height":1200,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    ASSERT_TRUE(screens.Ok());
    ExpectChildPasses(screens.Path(), {}, QStringLiteral("ShapeInfoPopup.*"), "[  PASSED  ] 3 tests.");
}

TEST(ShapeInfoPopup, TextsAreCutToTheLineBuffer)
{
    QWidget view;
    CShapeInfoDlg popup(&view);
    popup.CreateAt(0, 0);
    // Of 120 characters, a line added with false keeps 97 and is followed by the break, while the
    // closing line keeps 99.
    popup.AppendText(QString(120, QChar(u'n')), false);
    popup.AppendText(QString(120, QChar(u'p')), true);
    EXPECT_EQ(popup.Text(), QString(97, QChar(u'n')) + "\n" + QString(99, QChar(u'p')));
}

// A character outside the basic plane that would be split by the cut is left out whole, not
// shown as half a character.
TEST(ShapeInfoText, TheCutNeverSplitsACharacter)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // The counts below are in UTF-16 units, so they hold only if this character really takes two.
    ASSERT_EQ(face.size(), 2);
    QWidget view;
    CShapeInfoDlg popup(&view);
    popup.CreateAt(0, 0);
    popup.AppendText(QString(96, QChar(u'n')) + face + "tail", false);
    popup.AppendText(QString(98, QChar(u'p')) + face + "tail", true);
    EXPECT_EQ(popup.Text(), QString(96, QChar(u'n')) + "\n" + QString(98, QChar(u'p')));

    // Where the whole character fits, it stays.
    CShapeInfoDlg fits(&view);
    fits.CreateAt(0, 0);
    // 95 + 2 fills the 97 units exactly and 97 + 2 fills the 99, so the pair stays and only "tail"
    // is lost.
    fits.AppendText(QString(95, QChar(u'n')) + face + "tail", false);
    fits.AppendText(QString(97, QChar(u'p')) + face + "tail", true);
    EXPECT_EQ(fits.Text(), QString(95, QChar(u'n')) + face + "\n" + QString(97, QChar(u'p')) + face);
}

} // namespace
