#include "platform/core/WindowHandle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThread>

namespace {

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Answer slot of one send; shared by the sender and the queued event.
struct Reply {
    QSemaphore done;
    LRESULT result = 0;
};

class MessageEvent : public QEvent {
public:
    MessageEvent(UINT m, WPARAM w, LPARAM l, std::shared_ptr<Reply> reply)
        : QEvent(kMessageEvent), message(m), wParam(w), lParam(l), reply(std::move(reply)) {}
    // An event dropped unhandled (its receiver died, the application ended) still frees the sender.
    ~MessageEvent() override
    {
        if (reply && !answered)
            reply->done.release();
    }
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<Reply> reply;
    bool answered = false;
};

} // namespace

struct CWindowHandleBlock {
    QMutex mutex;
    QObject* receiver = nullptr; // guarded by mutex; null once the window is gone
    CWindowHandleOwner::Handler handler;
    int dispatching = 0; // owner thread only
};

namespace {

class Receiver : public QObject {
public:
    explicit Receiver(std::shared_ptr<CWindowHandleBlock> block) : m_block(std::move(block)) {}
    bool event(QEvent* e) override
    {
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
            me->reply->result = r;
            me->answered = true;
            me->reply->done.release();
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

void CWindowHandleOwner::Close()
{
    if (!m_receiver)
        return;
    {
        QMutexLocker lock(&m_block->mutex);
        m_block->receiver = nullptr;
    }
    // Dropping the queued events releases every blocked sender with the answer 0.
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
    QMutexLocker lock(&m_block->mutex);
    return m_block->receiver != nullptr;
}

LRESULT CWindowHandle::Send(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (!m_block)
        return 0;
    std::shared_ptr<Reply> reply;
    {
        QMutexLocker lock(&m_block->mutex);
        QObject* receiver = m_block->receiver;
        if (!receiver)
            return 0;
        if (receiver->thread() == QThread::currentThread()) {
            lock.unlock();
            auto handler = m_block->handler;
            if (!handler)
                return 0;
            ++m_block->dispatching;
            LRESULT r = handler(message, wParam, lParam);
            --m_block->dispatching;
            return r;
        }
        reply = std::make_shared<Reply>();
        QCoreApplication::postEvent(receiver, new MessageEvent(message, wParam, lParam, reply));
    }
    reply->done.acquire();
    return reply->result;
}

bool CWindowHandle::Post(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (!m_block)
        return false;
    QMutexLocker lock(&m_block->mutex);
    if (!m_block->receiver)
        return false;
    QCoreApplication::postEvent(m_block->receiver, new MessageEvent(message, wParam, lParam, nullptr));
    return true;
}
