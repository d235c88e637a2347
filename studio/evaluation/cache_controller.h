#pragma once
// Drives the evaluation of one graph cache, by default the active graph
// session's: dirty events and frame requests become evaluations through a
// single-shot timer; at most one evaluation of the cache is in flight; its
// completion copies the cache's default output into the controller's own
// output copy, which painting reads, and cleans the cache. It also plays a
// scene's frames and switches between draft and full quality around
// interactive previews.
//
// A pass that was cancelled publishes nothing: the caches it did not reach
// take their washing bits back as pending bits, no output copy is taken and
// the timer re-arms. The controller cancels only its own jobs.
//
// Threading: GUI thread. Jobs run on the pool; their completion arrives as
// a queued call once the worker has finished writing the caches.

#include "studio/core/event_dispatcher.h"
#include "studio/evaluation/cache_data.h"
#include "studio/evaluation/evaluation_context.h"

#include <QObject>
#include <QUuid>

#include <memory>

class QTimer;

namespace krel {

class EvaluationJob;
class EvaluationPool;
class Graph;
class Graphic;
class GraphCache;
class GraphSession;
class GraphSessionManager;
class Project;

class CacheController : public QObject, public IEventListener
{
    Q_OBJECT
public:
    // A sender asks for its pass to be cancelled and evaluated again.
    static constexpr int CancelAndReevaluate = 104;
    static constexpr int DirtyDelay = 10;
    static constexpr int FrameDelay = 25;
    static constexpr int CancelDelay = 30;
    static constexpr double DefaultFrameRate = 30.0;
    // The dirty bit that has the views draw the whole scene again.
    static constexpr qint32 WholeSceneDirty = 0x100;
    // The scene parameters of the frame range and rate.
    enum SceneParameter : unsigned int { FirstFrameParameter = 6, LastFrameParameter = 7, FrameRateParameter = 8 };

    explicit CacheController(QObject* parent = nullptr);
    ~CacheController() override;

    // Follows the active session of `sessions` (may be null). The
    // application object connects the project's closing.
    void init(GraphSessionManager* sessions);
    void setEvaluationPool(EvaluationPool* pool) { m_pool = pool; }
    EvaluationPool* evaluationPool() const { return m_pool; }

    void setCache(GraphCache* cache);
    GraphCache* cache() const { return m_cache; }
    bool isActive() const { return m_cache != nullptr; }
    bool isEvaluating() const { return m_evaluating; }
    bool isPlaying() const { return m_playing; }
    bool isPreview() const { return m_preview; }
    bool isDraft() const { return m_draft; }
    const CacheData& cacheData() const { return m_output; }
    // The graphic of the output copy, shared: a holder keeps it alive past
    // the next completion, so that a large one can be drawn on a worker.
    // Null while the output copy is a raster or empty.
    std::shared_ptr<const Graphic> sharedGraphicOutput() const { return m_sharedGraphic; }
    // Counts the output copies taken and dropped: a new copy can be given
    // the address an old one had, this number never comes back.
    quint64 outputSerial() const { return m_outputSerial; }
    Graph* graph() const { return m_graph; }
    Graph* scene() const { return m_scene; }
    double frameRate() const { return m_frameRate; }
    void setFrameRate(double rate) { m_frameRate = rate; }
    // The frame timer's interval for a frame rate; a rate that is not a
    // positive number plays at 30 frames per second.
    static int frameInterval(double rate);
    int frameTimerInterval() const;
    double currentFrame() const { return m_currentFrame; }
    double requestedFrame() const { return m_requestedFrame; }
    EvaluationQuality quality() const { return m_quality; }
    void setQuality(EvaluationQuality quality);
    EvaluationTarget target() const { return m_target; }
    void setTarget(EvaluationTarget target) { m_target = target; }
    // The evaluation timer, for those who watch when it runs.
    QTimer* evaluationTimer() const { return m_evalTimer; }
    QTimer* frameTimer() const { return m_frameTimer; }

    void startPreview();
    void endPreview();
    void play();
    void pause();
    void togglePlay();
    double firstFrame() const;
    double lastFrame() const;
    void gotoFrame(double frame);
    void gotoNextFrame();
    void gotoPreviousFrame();
    void gotoFirstFrame();
    void gotoLastFrame();

    void receiveEvent(int code, void* sender, void* a, void* b) override;

signals:
    void metadataChanged();
    void frameChanged(double frame);
    void evalComplete();

public slots:
    void activeSessionChanged(krel::GraphSession* session, krel::GraphSession* previous);
    void projectWillClose(krel::Project* project);
    void frameTimerFire();
    void evalTimerFire();
    // The completion of the pool's job `id`; other jobs are ignored.
    void jobFinished(QUuid id, bool cancelled);

private:
    void evaluateCache();
    void completeEvaluation(bool cancelled);
    void requestFrame(double frame);
    void startEvalTimer(int milliseconds, bool restart);
    void stopPlayback();
    void markTree(unsigned int bits, bool draftOnly);

    QTimer* m_evalTimer = nullptr;
    QTimer* m_frameTimer = nullptr;
    double m_frameRate = DefaultFrameRate;
    EvaluationQuality m_quality = FullQuality;
    EvaluationTarget m_target = DefaultTarget;
    bool m_preview = false;
    bool m_draft = false;
    bool m_playing = false;
    bool m_evaluating = false;
    double m_currentFrame = 0;
    double m_requestedFrame = 0;
    GraphCache* m_cache = nullptr;
    CacheData m_output;
    // Owns the output copy's graphic, which `m_output` points to unowned.
    std::shared_ptr<Graphic> m_sharedGraphic;
    quint64 m_outputSerial = 0;
    Graph* m_graph = nullptr;
    Graph* m_scene = nullptr;
    EvaluationPool* m_pool = nullptr;
    QUuid m_job;
    QMetaObject::Connection m_poolConnection;
};

} // namespace krel
