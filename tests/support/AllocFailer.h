#pragma once
// Makes one chosen allocation of pixel matrices and float images fail, for as long as the
// object lives: the allocation numbered `failAt` (0 = the first one) and, with `andAfter`,
// every one after it.

#include "image/CPixelMatrix.h"

#include <atomic>

class AllocFailer {
public:
    explicit AllocFailer(int failAt, bool andAfter = false)
    {
        s_count = 0;
        s_failAt = failAt;
        s_andAfter = andAfter;
        m_previous = CPixelMatrix::SetAllocHook(&Hook);
    }
    ~AllocFailer() { CPixelMatrix::SetAllocHook(m_previous); }
    AllocFailer(const AllocFailer&) = delete;
    AllocFailer& operator=(const AllocFailer&) = delete;

    // Allocations asked for so far, the refused ones included.
    static int Count() { return s_count; }

private:
    static bool Hook(std::size_t)
    {
        const int n = s_count++;
        return s_andAfter ? n < s_failAt : n != s_failAt;
    }
    static inline std::atomic<int> s_count{0};
    static inline int s_failAt = -1;
    static inline bool s_andAfter = false;
    CPixelMatrix::AllocHook m_previous;
};
