/*
 * Exercises the handles through which threads reach a window's handler. Send returns the handler's
 * answer, at once on the owner's thread and after a wait from a worker, while Post only queues the
 * message. Queued messages are handled when the owner's thread runs its events, so each test
 * controls the order by when it waits. A handle stays usable after its owner is destroyed and then
 * answers 0 or false.
 */
#include "platform/core/WindowHandle.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

TEST(WindowHandle, NullHandleAnswersZeroAndRefusesPosts)
{
    CWindowHandle h;
    EXPECT_TRUE(h.IsNull());
    EXPECT_FALSE(h.IsWindow());
    EXPECT_EQ(h.Send(WM_RECOG_PROGRESS, 5, 0), 0);
    EXPECT_FALSE(h.Post(WM_RECOG_DONE, 1, 0));
}

TEST(WindowHandle, SendFromWorkerBlocksUntilTheUiThreadAnswered)
{
    Qt::HANDLE uiThread = QThread::currentThreadId();
    std::atomic<Qt::HANDLE> handledOn{nullptr};
    CWindowHandleOwner owner([&](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        handledOn = QThread::currentThreadId();
        // For 20 and 3 this gives 20 * 2 + 3 = 43; any other message gives -1.
        return m == WM_RECOG_PROGRESS ? static_cast<LRESULT>(w) * 2 + l : -1;
    });
    CWindowHandle h = owner.Handle();
    std::atomic<LRESULT> answer{-100};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        answer = h.Send(WM_RECOG_PROGRESS, 20, 3);
        finished = true;
    });
    // Must come before the join: the worker is blocked in Send until this thread handles its
    // message, so joining first would hang both.
    ASSERT_TRUE(WaitFor([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(answer.load(), 43);
    EXPECT_EQ(handledOn.load(), uiThread);
}

TEST(WindowHandle, SendOnTheOwnersThreadIsHandledAtOnce)
{
    int calls = 0;
    CWindowHandleOwner owner([&](UINT, WPARAM w, LPARAM) -> LRESULT { ++calls; return static_cast<LRESULT>(w); });
    // No event loop runs here, so the answer can only come from a direct call.
    EXPECT_EQ(owner.Handle().Send(WM_USER, 7), 7);
    EXPECT_EQ(calls, 1);
}

TEST(WindowHandle, PostIsQueuedAndHandledInOrder)
{
    std::vector<WPARAM> seen;
    CWindowHandleOwner owner([&](UINT, WPARAM w, LPARAM) -> LRESULT { seen.push_back(w); return 0; });
    // The handle is captured by value, so the worker has its own copy.
    std::thread worker([h = owner.Handle()] {
        for (WPARAM i = 0; i < 5; ++i)
            EXPECT_TRUE(h.Post(WM_RECOG_DONE, i));
    });
    worker.join();
    // All five posts have succeeded, yet nothing is handled until this thread runs its events. The
    // handler runs on this thread too, so the vector needs no lock.
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 5; }));
    EXPECT_EQ(seen, (std::vector<WPARAM>{0, 1, 2, 3, 4}));
}

TEST(WindowHandle, HandleOfAGoneWindowAnswersZeroAndTouchesNothing)
{
    // Shared between test and handler, so the count can be read after the owner has gone.
    auto handled = std::make_shared<int>(0);
    auto owner = std::make_unique<CWindowHandleOwner>([handled](UINT, WPARAM, LPARAM) -> LRESULT { return ++*handled; });
    CWindowHandle h = owner->Handle();
    owner.reset();
    EXPECT_FALSE(h.IsWindow());
    EXPECT_EQ(h.Send(WM_RECOG_PROGRESS, 1), 0);
    EXPECT_FALSE(h.Post(WM_RECOG_DONE, 1));
    // Gives a message that was queued in spite of the refusal the chance to arrive before the
    // count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(*handled, 0);
}

TEST(WindowHandle, WindowDestroyedWhileAWorkerWaitsReleasesTheWorkerWithZero)
{
    // The 99 tells a handled message apart from the 0 due to a worker whose window has gone.
    auto owner = std::make_unique<CWindowHandleOwner>([](UINT, WPARAM, LPARAM) -> LRESULT { return 99; });
    CWindowHandle h = owner->Handle();
    std::atomic<bool> finished{false};
    std::atomic<LRESULT> answer{-1};
    std::atomic<bool> started{false};
    std::thread worker([&] {
        started = true;
        answer = h.Send(WM_RECOG_PROGRESS, 1);
        finished = true;
    });
    // Do not run the event loop: the message stays queued until the window goes.
    while (!started.load())
        std::this_thread::yield();
    // The worker may not have posted yet; either way it must get 0 and never block forever.
    owner.reset();
    worker.join();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(answer.load(), 0);
}

TEST(WindowHandle, HandlerMayCloseItsOwnWindow)
{
    // Declared empty first, so that the handler can capture it by reference and destroy it during
    // its own call. The worker must still receive the handler's 5, not the 0 of a closed window.
    std::unique_ptr<CWindowHandleOwner> owner;
    owner = std::make_unique<CWindowHandleOwner>([&](UINT, WPARAM, LPARAM) -> LRESULT {
        owner.reset();
        return 5;
    });
    CWindowHandle h = owner->Handle();
    std::atomic<LRESULT> answer{-1};
    std::thread worker([&] { answer = h.Send(WM_USER); });
    // -1 stands for no answer yet; the handler never returns it.
    ASSERT_TRUE(WaitFor([&] { return answer.load() != -1; }));
    worker.join();
    EXPECT_EQ(answer.load(), 5);
    EXPECT_FALSE(h.IsWindow());
}
