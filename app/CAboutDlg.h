#pragma once
// The about box: the splash picture in a sunken frame; closed with the close box or Escape.

#include "platform/CDialog.h"

class CAboutDlg : public CDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
