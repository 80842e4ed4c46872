/*
 * Runs one memory-starved test in a child process and repeats it when the child died or hung for
 * reasons other than a failed check. VirtualKb gives a test the base from which to work out a
 * limit, and AddressSpaceLimit holds that limit for a scope. The parent reads the child's printed
 * test report to tell these outcomes apart.
 */
#include "support/SqueezedChild.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <fstream>
#include <string>

long VirtualKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The number follows the seven characters of the label; stol skips the blanks before it
        // and stops at the unit after it.
        if (line.rfind("VmSize:", 0) == 0)
            return std::stol(line.substr(7));
    }
    return -1;
}

AddressSpaceLimit::AddressSpaceLimit(long kb)
{
    getrlimit(RLIMIT_AS, &m_previous);
    // Starting from the old pair keeps the hard limit as it was, so the destructor may raise the
    // soft one again without privileges.
    rlimit low = m_previous;
    low.rlim_cur = rlim_t(kb) * 1024;
    m_ok = kb > 0 && setrlimit(RLIMIT_AS, &low) == 0;
}

AddressSpaceLimit::~AddressSpaceLimit()
{
    setrlimit(RLIMIT_AS, &m_previous);
}

void ExpectSqueezedChildPasses(const char* childVariable, const QString& filter, const QStringList& env)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    for (const QString& entry : env) {
        const qsizetype equals = entry.indexOf(u'=');
        environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    QByteArray output;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // New threads take the stack limit as their stack size: small stacks still fit in the
        // squeeze where the usual 8 MB ones do not, and a thread that cannot start is what
        // leaves the toolkit waiting.
        child.setChildProcessModifier([] {
            const rlimit stack{2 * 1024 * 1024, 2 * 1024 * 1024};
            setrlimit(RLIMIT_STACK, &stack);
        });
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
        QElapsedTimer clock;
        clock.start();
        while (child.state() != QProcess::NotRunning && clock.elapsed() < 60000)
            child.waitForFinished(1000);
        const bool stuck = child.state() != QProcess::NotRunning;
        if (stuck) {
            child.kill();
            child.waitForFinished(10000);
        }
        const QByteArray got = child.readAll();
        output += "\n--- attempt " + QByteArray::number(attempt) + " ---\n" + got;
        if (stuck) {
            output += "\n(the child stuck and was stopped after 60 s)";
            continue;
        }
        // Exit code 0 is not enough: a filter that matches nothing, or a test that skips itself,
        // also ends with 0. The line counting one passed test rules both out.
        if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && got.contains("[  PASSED  ] 1 test."))
            return;
        if (got.contains("Failure") || got.contains("[  FAILED  ]") || got.contains("[  SKIPPED ]"))
            break;
    }
    ADD_FAILURE() << output.toStdString();
}
