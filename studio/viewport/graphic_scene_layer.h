#pragma once
// Renders the last completed picture of a vector scene at view resolution
// through the vector renderer. Enabled only while the viewport shows a
// scene whose output is a vector graphic; a cleaned scene cache redraws
// only its dirty bounds, mapped to view pixels, unless the whole scene
// changed.
//
// A large graphic (many graphics and spans) costs seconds to render, so the
// layer keeps what its last paint of one made: painting the same output
// copy with the same transform and clip into a buffer of the same size
// whose pixels there are the same as before copies the kept pixels back
// instead of rendering again. A very large graphic is rendered on a worker
// of the global thread pool, from the cache controller's shared output copy
// into a copy of the buffer; the paint that asked shows the scene's fill
// until the render is done, which then asks for a redraw of the whole
// layer; a later paint of a part of that view takes the part's pixels from
// it. Only the latest request's render is wanted: a request for another
// output or view stops the render under way (it returns at its next
// graphic, and its half-drawn picture is never shown) and starts its own at
// once instead of waiting for it; leaving the scene or destroying the layer
// stops it too.
//
// Threading: GUI thread only; the worker reads only the shared output copy
// and writes only its own buffer and its job's record.

#include "studio/evaluation/graphic_size.h"
#include "studio/viewport/viewport_layer.h"

#include <cstddef>
#include <memory>

class QThreadPool;

namespace krel {

class GraphicRenderer;

class GraphicSceneLayer : public ViewportLayer
{
    Q_OBJECT
public:
    static const QByteArray TypeName;

    // The sizes (graphics and spans of the whole hierarchy) from which the
    // layer keeps its pixels between paints, and from which it renders on a
    // worker.
    static constexpr std::size_t DefaultKeepSize = 100000;
    static constexpr std::size_t DefaultWorkerSize = WorkerGraphicSize;

    explicit GraphicSceneLayer(QObject* parent = nullptr);
    ~GraphicSceneLayer() override;

    int category() const override;
    Color fillColor() const override;
    void viewportSceneWillChange(Scene* scene, SceneCache* cache) override;
    void viewportSceneDidChange(Scene* scene, SceneCache* cache) override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    GraphicRenderer* renderer() const;
    // How many times the layer has handed the scene to the renderer: a
    // hover or a pan must not render the scene again, and tests read it.
    // A render on a worker counts when it starts.
    int renderCount() const;
    // How many paints copied the kept pixels instead of rendering.
    int reuseCount() const;
    // Whether a render on a worker whose picture is wanted is under way or
    // waiting for a thread; stopped renders winding down do not count.
    bool isRenderingInBackground() const;
    // How many renders on a worker stopped early, or never began, because
    // their picture was no longer wanted by the time they ran.
    int stoppedRenderCount() const;
    // The sizes above, for tests and for machines that want others.
    void setLargeGraphicSizes(std::size_t keepFrom, std::size_t workerFrom);
    // The pool the worker renders come from (null: the global pool); the
    // pool must outlive the renders started on it.
    void setWorkerPool(QThreadPool* pool);

private:
    struct Impl;
    struct Kept;
    struct Job;
    void startJob(const std::shared_ptr<Job>& job);
    void jobDone(const std::shared_ptr<Job>& job);
    void stopRunning();
    std::unique_ptr<Impl> d;
};

} // namespace krel
