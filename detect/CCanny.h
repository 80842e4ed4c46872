#pragma once
// The gradient edge detector: Gaussian smoothing, derivative-of-Gaussian differences,
// non-maximum suppression and single-path hysteresis.

#include "image/CEdgeDetector.h"
#include "image/CPixelMatrix.h"

#include <QString>

class CCanny : public CEdgeDetector {
public:
    CCanny() = default;
    // A run's private detector: only the parameters travel.
    explicit CCanny(const CCanny& prototype);
    ~CCanny() override;
    CCanny& operator=(const CCanny&) = delete;

    const char* GetRuntimeClassName() const override { return "CCanny"; }
    bool Detect(CPixelMatrix& picture) override;
    const char* GetName() const override { return "Canny"; }
    void GetDescription(QString& text) const override;

    // The Gaussian and derivative masks of a run (MASK_TAPS values each); answers the number
    // of taps, so the border width is the answer / 2.
    static constexpr int MASK_TAPS = 20;
    static int MakeMasks(float sigma, float G[MASK_TAPS], float D[MASK_TAPS]);
    // The direction code the suppression keeps for a gradient: trunc(40 * atan2(gy, gx)).
    static int GradientDirection(float gy, float gx);

    CPixelMatrix m_magnitude;
    CPixelMatrix m_direction;
    float m_fSigma = 1.0f;
    int m_nLow = 5;
    int m_nHigh = 3;

    // Worker threads for one run; 0 means one per core. Never changes a result, so a run's
    // copy does not take it from the prototype.
    int m_nThreads = 0;
    // Use the processor's vector instructions where it has them; the bytes are the same.
    bool m_bVector = true;
};
