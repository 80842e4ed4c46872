/*
 * Reruns chosen tests of the running test program in a child process whose environment alone
 * carries the screen setup, then judges the child by its exit status, its exit code and the text
 * it printed.
 */
#include "support/ScaledChild.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

bool WriteScreens(const QString& path, const QByteArray& json)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(json);
    file.close();
    return true;
}

void ExpectChildPasses(const QString& screens, const QStringList& env, const QString& filter, const QByteArray& passed)
{
    QProcess child;
    QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
    childEnv.insert("ZOLV_SCALED_CHILD", "1");
    childEnv.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screens);
    // Only the first equals sign splits an entry, so "A=b=c" sets A to "b=c". The entries go in
    // last and replace a variable of the same name set above.
    for (const QString& kv : env)
        childEnv.insert(kv.section('=', 0, 0), kv.section('=', 1));
    child.setProcessEnvironment(childEnv);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(passed)) << output.toStdString();
}
