#pragma once
// Evaluates one node cache frame after frame over a range, one job per
// frame, and reports every finished frame so that a client can take the
// cache's output at each of them. It can be cancelled between frames and
// deletes itself when done.
//
// Frames run from the start frame by steps of 1 up to and including the
// first one that is not below the end frame. A frame cut short by a cancel
// is reported through `frameCancelled`, not `frameComplete`. The exporter
// never evaluates a cache another pass holds: it waits for that pass.
//
// Threading: lives and reacts on the thread that made it (the GUI thread);
// frame jobs run on the pool and their completions arrive queued.


#include "studio/core/event_dispatcher.h"
#include <QObject>
#include <QUuid>

class QTimer;

namespace krel {

class EvaluationPool;
class NodeCache;

class CacheSequenceExporter : public QObject, public IEventListener
{
    Q_OBJECT
public:
    // How often a held cache is looked at again, in milliseconds.
    static constexpr int WaitInterval = 5;

    // Starts the first frame. Without a pool the application's is used.
    CacheSequenceExporter(NodeCache* cache, double start, double end, EvaluationPool* pool = nullptr);
    ~CacheSequenceExporter() override;

    double progress() const { return m_progress; }
    double currentFrame() const { return m_currentFrame; }
    bool isCancelled() const { return m_cancelled; }
    void receiveEvent(int code, void* sender, void* a, void* b) override;

signals:
    void exportComplete();
    void frameComplete(krel::NodeCache* cache, double frame);
    // The frame's job was cancelled before it finished: its output is not
    // the frame's.
    void frameCancelled(krel::NodeCache* cache, double frame);
    void progressUpdated(double value);

public slots:
    void cancel();
    void frameCompleteSlot(QUuid id, bool cancelled);

private:
    void startFrame();
    void finish();

    NodeCache* m_cache = nullptr;
    double m_startFrame = 0;
    double m_endFrame = 0;
    double m_currentFrame = 0;
    double m_progress = 0;
    bool m_cancelled = false;
    bool m_done = false;
    EvaluationPool* m_pool = nullptr;
    QUuid m_job;
    QTimer* m_waitTimer = nullptr;
};

} // namespace krel
