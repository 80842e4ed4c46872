#pragma once
// Runs tests of this program again in a child process on screens of another kind: a scale
// factor or resolution is fixed before the application object exists, so only a fresh process
// can have it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

// One screen of 2400 x 2000 at 96 dpi for Qt's offscreen platform: room for the main window
// with a document window inside it.
inline constexpr char kBigScreen[] =
    R"({"screens":[{"name":"big","x":0,"y":0,"width":2400,"height":2000,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";

// Writes the offscreen platform's screen configuration `json` to `path`.
bool WriteScreens(const QString& path, const QByteArray& json);

// Starts this program with ZOLV_SCALED_CHILD set, the offscreen platform on the screens of the
// configuration file `screens`, the variables of `env` ("NAME=value") and the tests `filter`
// selects; fails the calling test unless the child ends normally with code 0 and its output
// holds `passed`.
void ExpectChildPasses(const QString& screens, const QStringList& env, const QString& filter, const QByteArray& passed);

// The test that starts the child has nothing to do in the child itself.
#define ZOLV_SKIP_IN_SCALED_CHILD()                                                                \
    do {                                                                                           \
        if (qEnvironmentVariableIsSet("ZOLV_SCALED_CHILD"))                                        \
            GTEST_SKIP() << "already the child";                                                   \
    } while (false)

// A screen configuration in a folder of its own, for as long as it lives.
class ScreensFile {
public:
    explicit ScreensFile(const QByteArray& json)
        : m_ok(m_dir.isValid() && WriteScreens(m_dir.filePath(QStringLiteral("screens.json")), json))
    {
    }
    bool Ok() const { return m_ok; }
    QString Path() const { return m_dir.filePath(QStringLiteral("screens.json")); }

private:
    QTemporaryDir m_dir;
    bool m_ok;
};
