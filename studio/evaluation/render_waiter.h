#pragma once
// Delivers one node's output as a raster once a background evaluation of it
// is complete. The waiter makes a cache for the node through the cache
// manager, has it evaluated (a graph's cache by a cache controller of its
// own, any other cache as one job of the pool), hands the raster to its
// callback, destroys the cache and deletes itself.
//
// When the application's project closes first the waiter is cancelled: it
// never calls back, cancels only its own jobs, and frees its cache and
// itself.
//
// Threading: GUI thread. Results are read only after the cache's pass has
// ended on this thread.


#include "kernel/geometry/primitives.h"
#include "kernel/raster/pixel_format.h"
#include "studio/core/event_dispatcher.h"

#include <QObject>
#include <QUuid>

#include <functional>

class QTimer;

namespace krel {

class CacheController;
class CacheManager;
class EvaluationPool;
class Node;
class NodeCache;
class Raster;

class RenderWaiter : public QObject, public IEventListener
{
    Q_OBJECT
public:
    // Uses the services installed with GraphRenderUtils.
    RenderWaiter(Node* node, const bounds_base<double>& bounds, std::function<void(Raster*)> callback,
                 PixelFormat format);
    ~RenderWaiter() override;

    // Reads a cache someone else is evaluating once its pass has ended,
    // without taking it over. Deletes itself after the delivery.
    static void waitForCache(Node* node, const bounds_base<double>& bounds, std::function<void(Raster*)> callback,
                             PixelFormat format);

    bool isCancelled() const { return m_cancelled; }
    NodeCache* cache() const { return m_cache; }
    CacheController* controller() const { return m_controller; }

    void receiveEvent(int code, void* sender, void* a, void* b) override;

public slots:
    void renderComplete();
    void cancel();

private:
    RenderWaiter(NodeCache* borrowed, const bounds_base<double>& bounds, std::function<void(Raster*)> callback,
                 PixelFormat format);
    void connectProjectClosing();
    void evaluateThroughPool();
    void poolJobFinished(QUuid id, bool cancelled);
    void endOwnPass();
    void releaseCache();
    void pollBorrowed();

    bool m_cancelled = false;
    bool m_delivered = false;
    bool m_borrowed = false;
    std::function<void(Raster*)> m_callback;
    CacheController* m_controller = nullptr;
    bounds_base<double> m_bounds;
    PixelFormat m_format;
    NodeCache* m_cache = nullptr;
    CacheManager* m_manager = nullptr;
    EvaluationPool* m_pool = nullptr;
    QUuid m_job;
    QTimer* m_poll = nullptr;
};

} // namespace krel
