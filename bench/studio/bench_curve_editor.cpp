// The curve editor on the GUI thread: a full repaint of an editor showing
// four curves of 50 keys each, a key drag step on the bare editor, and a
// key drag step in the expanded view of a node's curve parameter, from the
// mouse event to the repainted editor and the written parameter (no
// evaluation runs: the view shows the node itself).

#include "bench_application.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/curve_parameter_view.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/widgets/curve_editor.h"

#include <benchmark/benchmark.h>

#include <QCursor>
#include <QMouseEvent>

#include <cmath>
#include <memory>

namespace bench_curve_editor {

krel::Spline wave(int keys, double phase)
{
    krel::Spline s;
    for (int i = 0; i < keys; ++i) {
        krel::SplinePoint key(i, std::sin(i * 0.3 + phase), krel::SplinePoint::Curve);
        key.tangentsLinked = true;
        key.autoTangents = true;
        s.insert(key);
    }
    s.recalculate();
    return s;
}

std::unique_ptr<krel::CurveEditor> fourCurves()
{
    auto editor = std::make_unique<krel::CurveEditor>();
    editor->resize(800, 500);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int c = 0; c < 4; ++c)
        editor->addSpline(wave(50, c), colours[c]);
    editor->fitCurve();
    editor->show();
    QCoreApplication::processEvents();
    return editor;
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPoint global = w->mapToGlobal(local);
    QCursor::setPos(global);
    QMouseEvent e(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QPoint keyPixel(krel::CurveEditor* editor, const krel::UniqueId& id, int index)
{
    const krel::SplinePoint k = editor->splines().value(id).spline.points().at(size_t(index));
    return editor->viewTransform().map(QPointF(k.x, k.y)).toPoint();
}

void BM_RepaintFourCurvesOf50Keys(benchmark::State& state)
{
    krel::bench::ensureApplication();
    auto editor = fourCurves();
    // Every key of one curve selected: handles are drawn as well.
    editor->selectSpline(editor->splines().keys().first(), Qt::NoModifier);
    for (auto _ : state)
        editor->repaint();
    state.counters["keys"] = 200;
}
BENCHMARK(BM_RepaintFourCurvesOf50Keys)->Unit(benchmark::kMicrosecond);

// One move of a drag of ten selected keys; every curve is derived again
// from its drag origin and announced, then the editor repaints.
void BM_KeyDragStep(benchmark::State& state)
{
    krel::bench::ensureApplication();
    auto editor = fourCurves();
    const krel::UniqueId id = editor->splines().keys().first();
    for (int i = 20; i < 30; ++i)
        editor->selectPoint(id, i);
    const QPoint from = keyPixel(editor.get(), id, 25);
    sendMouse(editor.get(), QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    sendMouse(editor.get(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    if (editor->state() != krel::CurveEditor::KeyDrag)
        state.SkipWithError("the press did not start a key drag");
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 6;
        sendMouse(editor.get(), QEvent::MouseMove, from + QPoint(0, -3 * step), Qt::NoButton, Qt::LeftButton);
        editor->repaint();
    }
    sendMouse(editor.get(), QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_KeyDragStep)->Unit(benchmark::kMicrosecond);

// The figure: a 50-key curve in the expanded view of a node's
// curve parameter; each move writes the parameter.
void BM_ExpandedViewDragStep(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::Graph graph("krel.bench.curve_graph", 0);
    auto* node = new krel::Node("krel.bench.curve_node", 0);
    node->init();
    node->addParameter(new krel::CurveParameter(2, krel::FalloffCurve(wave(50, 0)), 0x82));
    graph.insertNode(node);
    auto view = std::make_unique<krel::CurveParameterView>(
        node, static_cast<krel::CurveParameter*>(node->parameter(2)), 0, nullptr);
    view->setIsExpanded(true);
    view->resize(600, 300);
    view->show();
    QCoreApplication::processEvents();
    krel::CurveEditor* editor = view->editor();
    const krel::UniqueId id = editor->splines().keys().first();
    const QPoint from = keyPixel(editor, id, 25);
    sendMouse(editor, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    sendMouse(editor, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    if (editor->state() != krel::CurveEditor::KeyDrag)
        state.SkipWithError("the press did not start a key drag");
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 6;
        sendMouse(editor, QEvent::MouseMove, from + QPoint(0, -3 * step), Qt::NoButton, Qt::LeftButton);
        editor->repaint();
    }
    sendMouse(editor, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    const krel::FalloffCurve written = node->parameterValue(2).value<krel::FalloffCurve>();
    if (written != krel::FalloffCurve(editor->splineAtIndex(id)))
        state.SkipWithError("the parameter does not hold the edited curve");
    view.reset();
}
BENCHMARK(BM_ExpandedViewDragStep)->Unit(benchmark::kMicrosecond);

} // namespace bench_curve_editor
