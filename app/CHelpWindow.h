#pragma once
// The help window: the Spanish guide shipped beside the program, in a browser window.

#include <QWidget>

class QTextBrowser;

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // Shows the guide at its contents, reusing the open window; a missing guide is reported
    // and nothing opens. Answers the window, null when the guide is missing.
    static CHelpWindow* ShowGuide(const QString& path, QWidget* owner);
    static CHelpWindow* Instance();

    QTextBrowser* GetBrowser() const { return m_browser; }
    bool Load(const QString& path);

private:
    QTextBrowser* m_browser = nullptr;
};
