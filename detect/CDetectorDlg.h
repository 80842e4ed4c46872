#pragma once
// The detector options dialog: the chosen detector and the parameters of both detectors.

#include "platform/CDialog.h"

#include <QString>
#include <memory>

class CDataExchange;
class QLineEdit;
namespace Ui {
class DetectorDlg;
}

class CDetectorDlg : public CDialog {
    Q_OBJECT
public:
    explicit CDetectorDlg(QWidget* parent = nullptr);
    ~CDetectorDlg() override;

    int m_nHighCanny = 0;
    int m_nLowCanny = 0;
    double m_dHighShen = 0.0;
    double m_dLowShen = 0.0;
    QLineEdit* m_editLow = nullptr;
    QLineEdit* m_editHigh = nullptr;
    float m_fSigma = 0.0f;
    int m_bHysteresis = 0;
    int m_nThinning = 0;
    int m_nWindow = 0;
    QString m_strDetector;
    double m_dRatio = 0.0;
    double m_dSmoothing = 0.0;

    Ui::DetectorDlg* Form() const { return m_ui.get(); }

    // Loads the controls from the members before the dialog first shows.
    bool OnInitDialog() override;
    // Ends the dialog only when every field is valid.
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX);
    void OnSelchangeDetector();

private:
    std::unique_ptr<Ui::DetectorDlg> m_ui;
};
