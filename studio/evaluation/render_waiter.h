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
// ended on this thread. A very large graphic output of the waiter's own
// controller is drawn on a worker from the controller's shared output copy,
// which nobody writes; the raster reaches the callback on the GUI thread,
// and a drawing of an output that changed meanwhile is dropped for the new
// output's. The worker's drawing stops early when its picture is no longer
// wanted: a newer output completed, the waiter was cancelled or destroyed.


#include "kernel/geometry/primitives.h"
#include "kernel/raster/pixel_format.h"
#include "studio/core/event_dispatcher.h"

#include <QObject>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <memory>

class QThreadPool;
class QTimer;

namespace krel {

class CacheController;
class CacheManager;
class EvaluationPool;
class Node;
class NodeCache;
class Raster;
struct RenderWaiterDrawing;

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

    // The size (graphics and spans of the whole hierarchy) from which a
    // graphic output is drawn on a worker, and the pool the worker comes
    // from (null: the global pool); for tests and for machines that want
    // others.
    static void setLargeGraphicSize(std::size_t workerFrom);
    static void setWorkerPool(QThreadPool* pool);
    // How many drawings on a worker have stopped early, or never began,
    // because their picture was no longer wanted; for tests.
    static int stoppedDrawingCount();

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
    bool drawOnWorker();
    void drawingDone(const std::shared_ptr<RenderWaiterDrawing>& done);
    void stopDrawing();
    void finish();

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
    std::shared_ptr<RenderWaiterDrawing> m_drawing;
};

} // namespace krel
