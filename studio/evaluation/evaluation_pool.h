#pragma once
// Runs evaluation jobs on the global thread pool. Scaffolding: there are no
// jobs yet; cancelling and the project hook exist so that shutdown and
// project closing follow their final order.

#include <QObject>

namespace krel {

class Project;

class EvaluationPool : public QObject
{
    Q_OBJECT
public:
    EvaluationPool() = default;

    // Asks every running job to stop at its next node.
    void cancel() {}

public slots:
    // The application object connects its project's closing here.
    void projectWillClose(krel::Project* project);
};

} // namespace krel
