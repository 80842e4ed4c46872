// The helper threads the detectors keep between runs: each job index runs once, on a helper and
// not on the caller, and a pool reused by later runs gives each of them its own helpers again.
#include "detect/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Calls {
    std::mutex mutex;
    std::map<int, int> count;            // job index -> runs
    std::map<int, std::thread::id> who;  // job index -> thread
};

} // namespace

TEST(WorkerPool, EachRunGivesEveryIndexToOneHelperOnceWhenReused)
{
    WorkerPool pool;
    // Growing, shrinking and growing again: the threads of earlier runs serve the later ones.
    for (const int helpers : {3, 1, 5, 2, 5}) {
        SCOPED_TRACE(helpers);
        Calls calls;
        std::atomic<int> finished{0};
        const std::function<void(int)> job = [&](int index) {
            {
                std::lock_guard<std::mutex> lock(calls.mutex);
                ++calls.count[index];
                calls.who[index] = std::this_thread::get_id();
            }
            ++finished;
        };
        ASSERT_EQ(pool.Start(helpers, job), helpers);
        pool.Wait();
        EXPECT_EQ(finished.load(), helpers) << "Wait returned before the helpers were done";
        std::map<int, int> expected;
        for (int k = 1; k <= helpers; ++k)
            expected[k] = 1;
        EXPECT_EQ(calls.count, expected);
        std::set<std::thread::id> threads;
        for (const auto& [index, id] : calls.who) {
            EXPECT_NE(id, std::this_thread::get_id()) << index;
            threads.insert(id);
        }
        EXPECT_EQ(threads.size(), static_cast<std::size_t>(helpers)) << "each index has a thread of its own";
    }
}
