#pragma once
// The user's own locale for the length of a test: the C library's (which QApplication takes
// from the environment at start) and Qt's default, both put back at the end. Users of a
// Spanish program run it under a decimal comma far more often than the suite does.

#include <QLocale>
#include <QString>
#include <QStringList>

#include <clocale>
#include <cstring>
#include <string>

class UserLocale {
public:
    explicit UserLocale(const char* name) : m_saved(std::setlocale(LC_ALL, nullptr)), m_savedQt(QLocale())
    {
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
        if (m_ok)
            QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
    }
    ~UserLocale()
    {
        std::setlocale(LC_ALL, m_saved.c_str());
        QLocale::setDefault(m_savedQt);
    }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

    bool Installed() const { return m_ok; }
    static bool DecimalComma() { return std::strcmp(std::localeconv()->decimal_point, ",") == 0; }

    // The locales with a decimal comma this machine has installed, out of those users most
    // likely run; a fresh machine may have none.
    static QStringList CommaLocales()
    {
        QStringList found;
        for (const char* name : {"es_ES.UTF-8", "de_DE.UTF-8"}) {
            const UserLocale l(name);
            if (l.Installed() && DecimalComma())
                found << QString::fromLatin1(name);
        }
        return found;
    }
    static const char* Missing() { return "no locale with a decimal comma is installed (es_ES.UTF-8, de_DE.UTF-8)"; }

private:
    std::string m_saved;
    QLocale m_savedQt;
    bool m_ok = false;
};
