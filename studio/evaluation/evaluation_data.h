#pragma once
// One step of an evaluation job: which cache, the node it had when the step
// was made, the mode that picks the node hook, and how long it took.

#include <QtGlobal>

namespace krel {

class Node;
class NodeCache;

class EvaluationData
{
public:
    enum EvaluationMode : int {
        Evaluate = 0,
        BeforeChildren = 1,
        AfterChildren = 2,
        AfterRenderNode = 3,
    };

    EvaluationData() = default;
    EvaluationData(NodeCache* cache, EvaluationMode mode);

    NodeCache* cache = nullptr;
    Node* node = nullptr;
    EvaluationMode mode = Evaluate;
    qint64 elapsed = 0;
};

} // namespace krel
