#include "platform/core/WindowHandle.h"
#include "support/WaitFor.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

TEST(WindowHandleClosedAnswer, SendsToAClosedWindowGetItsClosedAnswer)
{
    for (LRESULT closedAnswer : {LRESULT(0), LRESULT(1)}) {
        auto owner = std::make_unique<CWindowHandleOwner>([](UINT, WPARAM, LPARAM) -> LRESULT { return 7; });
        owner->SetClosedAnswer(closedAnswer);
        const CWindowHandle h = owner->Handle();
        EXPECT_EQ(h.Send(WM_RECOG_PROGRESS), 7) << "a live window answers itself";
        owner.reset();
        EXPECT_EQ(h.Send(WM_RECOG_PROGRESS), closedAnswer);
        std::atomic<LRESULT> fromWorker{-1};
        std::thread([&] { fromWorker = h.Send(WM_RECOG_PROGRESS); }).join();
        EXPECT_EQ(fromWorker.load(), closedAnswer);
        EXPECT_FALSE(h.Post(WM_RECOG_DONE));
    }
}

TEST(WindowHandleClosedAnswer, ASenderWaitingWhileTheWindowCloses)
{
    auto owner = std::make_unique<CWindowHandleOwner>([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    owner->SetClosedAnswer(1);
    const CWindowHandle h = owner->Handle();
    std::atomic<bool> started{false};
    std::atomic<LRESULT> answer{-1};
    // The event loop does not run before the close, so the message is still queued (or not yet
    // posted): either way the worker must get the closed answer, never hang.
    std::thread worker([&] {
        started = true;
        answer = h.Send(WM_RECOG_PROGRESS, 50);
    });
    while (!started.load())
        std::this_thread::yield();
    owner.reset();
    worker.join();
    EXPECT_EQ(answer.load(), 1);
}
