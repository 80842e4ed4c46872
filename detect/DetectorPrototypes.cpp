/*
 * Keeps the option values that new detectors start from and lets the user change them. The dialog
 * is filled from both prototypes, whichever is chosen, so its fields for the other detector also
 * show stored values. Detectors are copy-constructed from a prototype, so a confirmed edit shows
 * in the next one created.
 */
#include "detect/DetectorPrototypes.h"

#include "detect/CDetectorDlg.h"
#include "platform/core/MessageBox.h"

CCanny g_cannyPrototype;
CShen g_shenPrototype;
int g_bCannySelected = 0;

CEdgeDetector* CreateChosenDetector()
{
    if (g_bCannySelected)
        return new CCanny(g_cannyPrototype);
    return new CShen(g_shenPrototype);
}

bool EditDetectorOptions(QWidget* parent)
{
    CDetectorDlg dlg(parent);
    dlg.m_fSigma = g_cannyPrototype.m_fSigma;
    dlg.m_nHighCanny = g_cannyPrototype.m_nHigh;
    dlg.m_nLowCanny = g_cannyPrototype.m_nLow;
    dlg.m_dHighShen = g_shenPrototype.m_dHigh;
    dlg.m_dLowShen = g_shenPrototype.m_dLow;
    dlg.m_dRatio = g_shenPrototype.m_dRatio;
    dlg.m_bHysteresis = g_shenPrototype.m_bHysteresis;
    dlg.m_nWindow = g_shenPrototype.m_nWindow;
    dlg.m_dSmoothing = g_shenPrototype.m_dSmoothing;
    dlg.m_nThinning = g_shenPrototype.m_nThinning;
    dlg.m_strDetector = g_bCannySelected == 1 ? QStringLiteral("Canny") : QStringLiteral("Shen");

    // Nothing global has been written yet, so leaving here keeps both prototypes and the flag as
    // they were.
    if (dlg.DoModal() != IDOK)
        return false;

    // Values edited for the detector not chosen are dropped: with Canny chosen, a changed
    // m_nWindow is back to its old value at the next opening.
    if (dlg.m_strDetector == QLatin1String("Canny")) {
        g_cannyPrototype.m_fSigma = dlg.m_fSigma;
        g_cannyPrototype.m_nHigh = dlg.m_nHighCanny;
        g_cannyPrototype.m_nLow = dlg.m_nLowCanny;
        g_bCannySelected = 1;
    } else {
        g_shenPrototype.m_dHigh = dlg.m_dHighShen;
        g_shenPrototype.m_dLow = dlg.m_dLowShen;
        g_shenPrototype.m_bHysteresis = dlg.m_bHysteresis;
        g_shenPrototype.m_dRatio = dlg.m_dRatio;
        g_shenPrototype.m_dSmoothing = dlg.m_dSmoothing;
        g_shenPrototype.m_nWindow = dlg.m_nWindow;
        g_shenPrototype.m_nThinning = dlg.m_nThinning;
        g_bCannySelected = 0;
    }
    return true;
}
