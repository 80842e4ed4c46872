#pragma once
// The shapes of the sample pictures Img1 and Img2 (and their variants), known by the title of
// the picture's window: where each lies in the view and its true area and perimeter.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

struct SampleShape {
    const char* name;
    int left, top, right, bottom; // right and bottom excluded
    float area;                   // cm2
    float perimeter;              // cm
    bool Contains(QPoint p) const { return left <= p.x() && p.x() < right && top <= p.y() && p.y() < bottom; }
};

// 1 or 2 for the titles of the two sample sets (whole title, case-sensitive), 0 otherwise.
int SampleSetOfTitle(const QString& title);

// The first shape of the title's set, in table order, that holds the point and whose name was
// searched for; null when none qualifies or the title is no sample's.
const SampleShape* FindSampleShape(const QString& title, QPoint point, const QStringList& searchNames);
