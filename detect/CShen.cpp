#include "detect/CShen.h"

#include <cmath>
#include <limits>

CShen::CShen(const CShen& prototype)
    : CEdgeDetector()
    , m_dSmoothing(prototype.m_dSmoothing)
    , m_dLow(prototype.m_dLow)
    , m_dHigh(prototype.m_dHigh)
    , m_dRatio(prototype.m_dRatio)
    , m_nWindow(prototype.m_nWindow)
    , m_bHysteresis(prototype.m_bHysteresis)
    , m_nThinning(prototype.m_nThinning)
{
}

CShen::~CShen()
{
    m_input.Free();
    m_edges.Free();
}

namespace {

// Truncation toward zero that stays defined for values no int can hold.
int TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace

void CShen::GetDescription(QString& text) const
{
    text = QString::asprintf("Thresh. bajo: %d, thresh. alto: %d", TruncToInt(m_dLow), TruncToInt(m_dHigh));
}

bool CShen::Detect(CPixelMatrix& picture)
{
    // Not built yet: the detection lands next.
    (void)picture;
    return false;
}
