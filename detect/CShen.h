#pragma once
// Shen-Castan edge detector: ISEF smoothing, bilevel Laplacian, zero crossings with an
// adaptive gradient, estimated thresholds and a connected walk with hysteresis and thinning.

#include "image/CEdgeDetector.h"
#include "image/CPixelMatrix.h"

#include <QString>

#include <vector>

class CShen : public CEdgeDetector {
public:
    CShen() = default;
    // A run's private detector: takes the seven parameters of the prototype and nothing else.
    CShen(const CShen& prototype);
    CShen& operator=(const CShen&) = delete;
    ~CShen() override;

    const char* GetRuntimeClassName() const override { return "CShen"; }
    bool Detect(CPixelMatrix& picture) override;
    const char* GetName() const override { return "Shen-Castan (ISEF)"; }
    void GetDescription(QString& text) const override;

    // Worker threads for one run over independent rows and columns; 0 means one per core.
    // Never changes a result, so a run's copy does not take it from the prototype.
    int m_nThreads = 0;

    float** m_ppGradient = nullptr;
    CPixelMatrix m_input;
    CPixelMatrix m_edges;
    double m_dSmoothing = 0.035;
    double m_dLow = 20.0;
    double m_dHigh = 22.0;
    double m_dRatio = 0.99;
    int m_nWindow = 7;
    int m_bHysteresis = 1;
    int m_nThinning = 1;

private:
    // Estimates the thresholds over m_ppGradient, whose inner rows have the given extremes, and
    // walks it into m_edges as the edge map.
    void Threshold(int threads, const std::vector<double>& rowMin, const std::vector<double>& rowMax);
};
