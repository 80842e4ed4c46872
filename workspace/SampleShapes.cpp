/*
 * Answers a click on a sample picture from constant tables: the window title picks a table, then
 * the point and the searched names pick a row. Nothing is measured from the pixels, and returned
 * pointers stay valid for the whole run.
 */
#include "workspace/SampleShapes.h"

#include <iterator>

namespace {

// Titles are compared whole, so a caption with anything added, such as "Img1.bmp:2", belongs to no
// set.
const char* const kSet1Titles[] = {"Img1", "Img1r", "Img1rg", "Img1.bmp", "Img1r.bmp", "Img1rg.bmp"};
const char* const kSet2Titles[] = {"Img2", "Img2r", "Img2rg", "Img2.bmp", "Img2r.bmp", "Img2rg.bmp"};

const SampleShape kSet1[] = {
    {"Cuadrado", 15, 31, 106, 119, 9.0f, 12.0f},
    {"Triangulo", 180, 10, 313, 141, 18.0f, 13.0f},
    {"Circulo", 21, 171, 168, 307, 16.61f, 14.45f},
    {"Pentagono", 282, 369, 384, 487, 8.7f, 7.0f},
    {"Hexagono", 236, 202, 410, 330, 10.25f, 12.0f},
    {"Rectangulo", 38, 357, 171, 456, 12.0f, 14.0f},
};

// The four "Rectangulo" entries are the thin sides of one outline around the other shapes.
const SampleShape kSet2[] = {
    {"Tenedor", 219, 56, 263, 234, 6.0f, 20.0f},
    {"Cuchara", 41, 29, 97, 240, 9.75f, 15.0f},
    {"Cuchillo", 129, 31, 160, 238, 4.55f, 12.0f},
    {"Rectangulo", 8, 6, 302, 13, 56.0f, 30.0f},
    {"Rectangulo", 8, 6, 12, 261, 56.0f, 30.0f},
    {"Rectangulo", 6, 256, 303, 260, 56.0f, 30.0f},
    {"Rectangulo", 295, 6, 304, 260, 56.0f, 30.0f},
};

template <std::size_t N>
bool IsOneOf(const QString& title, const char* const (&titles)[N])
{
    for (const char* t : titles) {
        if (title == QLatin1String(t))
            return true;
    }
    return false;
}

} // namespace

int SampleSetOfTitle(const QString& title)
{
    if (IsOneOf(title, kSet1Titles))
        return 1;
    if (IsOneOf(title, kSet2Titles))
        return 2;
    return 0;
}

const SampleShape* FindSampleShape(const QString& title, QPoint point, const QStringList& searchNames)
{
    const int set = SampleSetOfTitle(title);
    if (set == 0)
        return nullptr;
    // Any nonzero set but 1 takes the second table; a third set would need its own branch here.
    const SampleShape* begin = set == 1 ? std::begin(kSet1) : std::begin(kSet2);
    const SampleShape* end = set == 1 ? std::end(kSet1) : std::end(kSet2);
    for (const SampleShape* s = begin; s != end; ++s) {
        // A row under the point whose name was not searched is skipped, and the scan goes on. In
        // kSet2, (9,7) lies in the first two "Rectangulo" rows; both carry 56 and 30, so either
        // gives the same answer.
        if (s->Contains(point) && searchNames.contains(QLatin1String(s->name), Qt::CaseSensitive))
            return s;
    }
    return nullptr;
}
