#pragma once
// Window handles: the one way a worker thread talks to a window of the user-interface thread.
// A handle is a small copyable value, safe to use from any thread; a null handle means "none".
// Sending blocks the caller until the receiving window has handled the message on its own
// thread; posting queues it. A handle whose window is gone answers 0 / reports failure.

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_FIGURE_CLOSED = WM_USER + 5;  // 1029
constexpr UINT WM_RECOG_PROGRESS = WM_USER + 6; // 1030
constexpr UINT WM_RECOG_DONE = WM_USER + 7;     // 1031

struct CWindowHandleBlock;

class CWindowHandle {
public:
    CWindowHandle() = default;

    bool IsNull() const { return !m_block; }
    explicit operator bool() const { return !IsNull(); }
    bool operator==(const CWindowHandle& other) const { return m_block == other.m_block; }

    // True while the receiving window still exists.
    bool IsWindow() const;

    // Blocks until the receiver has answered; 0 when the handle is null or its window is gone.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // Queues the message; false when the handle is null or its window is gone.
    bool Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

private:
    friend class CWindowHandleOwner;
    explicit CWindowHandle(std::shared_ptr<CWindowHandleBlock> block) : m_block(std::move(block)) {}
    std::shared_ptr<CWindowHandleBlock> m_block;
};

// Held by the receiving window (as a member). Messages are handled on the thread that created
// the owner. Destroying the owner (or Close) turns every copy of its handle into a dead one;
// messages still queued for it are dropped and blocked senders get 0.
class CWindowHandleOwner {
public:
    using Handler = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit CWindowHandleOwner(Handler handler);
    ~CWindowHandleOwner();
    CWindowHandleOwner(const CWindowHandleOwner&) = delete;
    CWindowHandleOwner& operator=(const CWindowHandleOwner&) = delete;

    CWindowHandle Handle() const { return CWindowHandle(m_block); }
    void Close();
    // What a send gets once this window is gone (0 unless set), so that a worker reporting to
    // a window that was closed under it can learn that no one is listening any more.
    void SetClosedAnswer(LRESULT answer);

private:
    std::shared_ptr<CWindowHandleBlock> m_block;
    QObject* m_receiver = nullptr;
};
