// The application's font at a size for a test's lifetime.
#pragma once

#include <QApplication>
#include <QFont>

class FontSize {
public:
    // 0 or less keeps the font as it is.
    explicit FontSize(int points) : m_saved(QApplication::font())
    {
        if (points > 0) {
            QFont f = m_saved;
            f.setPointSize(points);
            QApplication::setFont(f);
        }
    }
    ~FontSize() { QApplication::setFont(m_saved); }
    FontSize(const FontSize&) = delete;
    FontSize& operator=(const FontSize&) = delete;

private:
    QFont m_saved;
};
