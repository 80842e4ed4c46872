#pragma once
// What a view's printing hooks share while one print job or preview runs.

#include <QRect>

class QPrinter;

struct CPrintInfo {
    QPrinter* m_pPrinter = nullptr;  // the device being printed on (the preview's too)
    bool m_bDirect = false;          // print without the print dialog
    bool m_bPreview = false;         // drawing into the print preview
    bool m_bContinuePrinting = true; // a hook clears it to stop after the current page
    int m_nMinPage = 1;
    int m_nMaxPage = 1;
    int m_nCurPage = 1;
    QRect m_rectDraw;                // the page's printable area, in device pixels

    void SetMinPage(int n) { m_nMinPage = n; }
    void SetMaxPage(int n) { m_nMaxPage = n; }
};
