// The drag road on the GUI thread: one mouse movement over a decimal
// parameter's field, from the event the tracker sees to the refreshed
// fields of every view of the parameter (the field's delta, the view's
// scaling, the node's write and event 6 to each view). No evaluation runs:
// the views show the node itself.

#include "bench_application.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/double_parameter_view.h"
#include "studio/parameters/double_parameter.h"
#include "studio/widgets/parameter_spin_box.h"

#include <benchmark/benchmark.h>

#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace bench_parameter_drag {

void BM_DragMovementToRefreshedViews(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::Graph graph("krel.bench.drag_graph", 0);
    auto* node = new krel::Node("krel.bench.drag_node", 0);
    node->init();
    auto* parameter = krel::DoubleParameter::createBounded(2, QVariant(0.0), -1e9, 1e9, 1);
    node->addParameter(parameter);
    graph.insertNode(node);

    auto panel = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(panel.get());
    std::vector<krel::DoubleParameterView*> views;
    for (int i = 0; i < state.range(0); ++i) {
        auto* view = new krel::DoubleParameterView(node, static_cast<krel::DoubleParameter*>(node->parameter(2)),
                                                   0, 0);
        layout->addWidget(view);
        views.push_back(view);
    }
    panel->move(50, 50);
    panel->show();
    QCoreApplication::processEvents();

    QLineEdit* edit = views.front()->field()->findChild<QLineEdit*>();
    const QPoint centre = edit->mapToGlobal(edit->rect().center());
    QCursor::setPos(centre);
    QCoreApplication::processEvents();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(edit->rect().center()), QPointF(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);

    int step = 1;
    for (auto _ : state) {
        // Back and forth by one pixel: the value stays bounded.
        const QPoint to = QCursor::pos() + QPoint(step, 0);
        step = -step;
        QCursor::setPos(to);
        QMouseEvent move(QEvent::MouseMove, QPointF(edit->mapFromGlobal(to)), QPointF(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &move);
        benchmark::DoNotOptimize(views.back()->field()->value());
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(edit->rect().center()), QPointF(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &release);
    // The queued platform moves and the tracker's deletion.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (views.back()->field()->text() != views.front()->field()->text())
        state.SkipWithError("the views disagree after the drag");
    state.counters["views"] = double(state.range(0));
    panel.reset();
}
BENCHMARK(BM_DragMovementToRefreshedViews)->Arg(1)->Arg(10)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace bench_parameter_drag
