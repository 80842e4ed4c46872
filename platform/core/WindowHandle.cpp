#include "platform/core/WindowHandle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace {

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Answer slot of one send; shared by the sender and the queued event. Standard primitives, so
// that the thread sanitizer sees the hand-over of the answer.
struct Reply {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    LRESULT result = 0;

    void Answer(const LRESULT* r)
    {
        std::lock_guard lock(mutex);
        if (r)
            result = *r;
        done = true;
        cv.notify_all();
    }
    LRESULT Wait()
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return done; });
        return result;
    }
};

class MessageEvent : public QEvent {
public:
    MessageEvent(UINT m, WPARAM w, LPARAM l, std::shared_ptr<Reply> reply)
        : QEvent(kMessageEvent), message(m), wParam(w), lParam(l), reply(std::move(reply)) {}
    // An event dropped unhandled (its receiver died, the application ended) still frees the sender.
    ~MessageEvent() override
    {
        if (reply && !answered)
            reply->Answer(nullptr);
    }
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<Reply> reply;
    bool answered = false;
};

} // namespace

struct CWindowHandleBlock {
    std::mutex mutex;
    QObject* receiver = nullptr; // guarded by mutex; null once the window is gone
    CWindowHandleOwner::Handler handler;
    int dispatching = 0; // owner thread only
    LRESULT closedAnswer = 0; // guarded by mutex
};

namespace {

class Receiver : public QObject {
public:
    explicit Receiver(std::shared_ptr<CWindowHandleBlock> block) : m_block(std::move(block)) {}
    bool event(QEvent* e) override
    {
        // The sender filled the event, its type included, under this lock: taking it before the
        // first read makes that visible here (Qt's own queue locking is invisible to the thread
        // sanitizer).
        { std::lock_guard lock(m_block->mutex); }
        if (e->type() != kMessageEvent)
            return QObject::event(e);
        auto* me = static_cast<MessageEvent*>(e);
        LRESULT r = 0;
        // A copy: the handler may close its own window while it runs.
        auto handler = m_block->handler;
        if (handler) {
            ++m_block->dispatching;
            r = handler(me->message, me->wParam, me->lParam);
            --m_block->dispatching;
        }
        if (me->reply) {
            me->answered = true;
            me->reply->Answer(&r);
        }
        return true;
    }

private:
    std::shared_ptr<CWindowHandleBlock> m_block;
};

} // namespace

CWindowHandleOwner::CWindowHandleOwner(Handler handler) : m_block(std::make_shared<CWindowHandleBlock>())
{
    m_block->handler = std::move(handler);
    m_receiver = new Receiver(m_block);
    m_block->receiver = m_receiver;
}

CWindowHandleOwner::~CWindowHandleOwner() { Close(); }

void CWindowHandleOwner::SetClosedAnswer(LRESULT answer)
{
    std::unique_lock lock(m_block->mutex);
    m_block->closedAnswer = answer;
}

void CWindowHandleOwner::Close()
{
    if (!m_receiver)
        return;
    {
        std::unique_lock lock(m_block->mutex);
        m_block->receiver = nullptr;
    }
    // Dropping the queued events releases every blocked sender with the closed answer.
    QCoreApplication::removePostedEvents(m_receiver, kMessageEvent);
    m_block->handler = nullptr;
    if (m_block->dispatching)
        m_receiver->deleteLater();
    else
        delete m_receiver;
    m_receiver = nullptr;
}

bool CWindowHandle::IsWindow() const
{
    if (!m_block)
        return false;
    std::unique_lock lock(m_block->mutex);
    return m_block->receiver != nullptr;
}

LRESULT CWindowHandle::Send(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (!m_block)
        return 0;
    std::shared_ptr<Reply> reply;
    {
        std::unique_lock lock(m_block->mutex);
        QObject* receiver = m_block->receiver;
        if (!receiver)
            return m_block->closedAnswer;
        if (receiver->thread() == QThread::currentThread()) {
            const LRESULT closedAnswer = m_block->closedAnswer;
            lock.unlock();
            auto handler = m_block->handler;
            if (!handler)
                return closedAnswer;
            ++m_block->dispatching;
            LRESULT r = handler(message, wParam, lParam);
            --m_block->dispatching;
            return r;
        }
        reply = std::make_shared<Reply>();
        // Kept when the event is dropped unhandled because the window went away.
        reply->result = m_block->closedAnswer;
        QCoreApplication::postEvent(receiver, new MessageEvent(message, wParam, lParam, reply));
    }
    return reply->Wait();
}

bool CWindowHandle::Post(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (!m_block)
        return false;
    std::unique_lock lock(m_block->mutex);
    if (!m_block->receiver)
        return false;
    QCoreApplication::postEvent(m_block->receiver, new MessageEvent(message, wParam, lParam, nullptr));
    return true;
}
