#pragma once
// Tests that make allocations really fail: a lowered address-space limit, in a child process of
// its own, since whatever else the process holds or starts meanwhile is squeezed too.

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <sys/resource.h>

// The sanitizers' allocators reserve their own and end the program instead of failing an
// allocation, so there a limit means nothing.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kCanSqueeze = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kCanSqueeze = false;
#else
inline constexpr bool kCanSqueeze = true;
#endif
#else
inline constexpr bool kCanSqueeze = true;
#endif

// The process's address space now, in KB; -1 when it cannot be read.
long VirtualKb();

// Lowers the soft address-space limit to `kb` for as long as it lives.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(long kb);
    ~AddressSpaceLimit();
    bool Ok() const { return m_ok; }

private:
    rlimit m_previous{};
    bool m_ok = false;
};

// Runs the test `filter` names in a child of this program with the variable `childVariable`
// set (the child's test skips itself without it). Squeezed this tight, whatever else allocates
// at that moment (the toolkit's caches, a thread a dialog starts, more of it on a loaded
// machine) may fail first, and the toolkit's code ends the process on it or leaves a thread
// waiting for ever: a child that ends or sticks so before any check failed is tried again, up
// to three times; a check that failed fails the calling test at once.
void ExpectSqueezedChildPasses(const char* childVariable, const QString& filter, const QStringList& env = {});

// The test that starts the child has nothing to do in the child itself.
#define ZOLV_SKIP_UNLESS_SQUEEZING(childVariable)                                                  \
    do {                                                                                           \
        if (qEnvironmentVariableIsSet(childVariable))                                              \
            GTEST_SKIP() << "already the child";                                                   \
        if (!kCanSqueeze)                                                                          \
            GTEST_SKIP() << "the sanitizers' allocators do not fail softly";                       \
    } while (false)
