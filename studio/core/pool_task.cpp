#include "studio/core/pool_task.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace krel {

namespace {

class PublishedTask : public QRunnable
{
public:
    explicit PublishedTask(std::function<void()> work) : m_work(std::move(work))
    {
        m_published.store(true, std::memory_order_release);
    }
    void run() override
    {
        (void)m_published.load(std::memory_order_acquire);
        if (m_work)
            m_work();
    }

private:
    std::function<void()> m_work;
    std::atomic<bool> m_published {false};
};

struct Delivery
{
    QPointer<QObject> receiver;
    bool guarded = false;
    std::function<void()> done;
};

// Work finished on pool threads, waiting for the application's thread.
std::mutex deliveriesLock;
std::vector<Delivery> deliveries;

void deliver()
{
    std::vector<Delivery> ready;
    {
        std::lock_guard<std::mutex> guard(deliveriesLock);
        ready.swap(deliveries);
    }
    for (Delivery& delivery : ready)
        if (!delivery.guarded || delivery.receiver)
            delivery.done();
}

// Lives on the application's thread; any event to it delivers what is
// ready. It reads nothing from the event: the checker cannot see the event
// queue order what the worker wrote into it.
class DeliveryCourier : public QObject
{
public:
    bool event(QEvent*) override
    {
        deliver();
        return true;
    }
};

// Kept for the program's life: a worker may post to it at any time.
QObject* deliveryCourier()
{
    static QObject* courier = [] {
        auto* made = new DeliveryCourier();
        if (QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return courier;
}

} // namespace

void startPoolTask(QThreadPool* pool, std::function<void()> work, int priority)
{
    if (!pool || !work)
        return;
    pool->start(new PublishedTask(std::move(work)), priority);
}

void startPoolTask(QThreadPool* pool, std::function<void()> work, QObject* receiver, std::function<void()> done,
                   int priority)
{
    if (!pool || !work)
        return;
    if (!done) {
        startPoolTask(pool, std::move(work), priority);
        return;
    }
    QObject* courier = deliveryCourier();
    Delivery delivery {receiver, receiver != nullptr, std::move(done)};
    startPoolTask(
        pool,
        [work = std::move(work), delivery = std::move(delivery), courier]() mutable {
            work();
            {
                std::lock_guard<std::mutex> guard(deliveriesLock);
                deliveries.push_back(std::move(delivery));
            }
            QCoreApplication::postEvent(courier, new QEvent(QEvent::User));
        },
        priority);
}

} // namespace krel
