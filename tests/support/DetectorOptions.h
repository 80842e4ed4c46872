#pragma once
// The detector options belong to the running program and outlive one test: a test that changes
// them puts them back to the program's start-up values.

#include "detect/CCanny.h"
#include "detect/CShen.h"
#include "detect/DetectorPrototypes.h"
#include "workspace/CRecognitionJob.h"

inline void ResetDetectorOptions()
{
    const CCanny canny;
    g_cannyPrototype.m_fSigma = canny.m_fSigma;
    g_cannyPrototype.m_nLow = canny.m_nLow;
    g_cannyPrototype.m_nHigh = canny.m_nHigh;
    const CShen shen;
    g_shenPrototype.m_dSmoothing = shen.m_dSmoothing;
    g_shenPrototype.m_dLow = shen.m_dLow;
    g_shenPrototype.m_dHigh = shen.m_dHigh;
    g_shenPrototype.m_dRatio = shen.m_dRatio;
    g_shenPrototype.m_nWindow = shen.m_nWindow;
    g_shenPrototype.m_bHysteresis = shen.m_bHysteresis;
    g_shenPrototype.m_nThinning = shen.m_nThinning;
    g_bCannySelected = 0;
    g_bShowProgress = true;
}
