#pragma once
// The program's presentation of message boxes: a QMessageBox with the request's caption,
// buttons and icon. Installed by the program at start-up (tests install a recorder instead).

void AfxInstallMessageBoxPresenter();
// Loads Qt's own Spanish texts (buttons, file and print dialogs), whatever the locale.
bool AfxLoadQtSpanish();
