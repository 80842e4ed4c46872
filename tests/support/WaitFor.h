#pragma once
// Waits for a condition while the event loop runs, with a deadline; never sleeps blindly.
#include <QTest>

template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}
