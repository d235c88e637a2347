#pragma once
// Evaluates one cache at once on the calling thread: prepares it, gathers
// its inputs and connected parameter values from the caches upstream and
// calls the node's evaluate. No pass is opened or closed, no event sent.
//
// Threading: the caller holds the cache and its upstream caches as a job
// would (no other pass on them, no concurrent GUI writes).

#include <QObject>

namespace krel {

class NodeCache;

class GraphEvaluator : public QObject
{
    Q_OBJECT
public:
    explicit GraphEvaluator(QObject* parent = nullptr);
    static void evaluate(NodeCache* cache);
};

} // namespace krel
