#include "studio/parameter_views/raster_process_stack_widget.h"

#include "studio/core/core.h"
#include "studio/core/krel_core.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/event_dispatcher.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/process_raster_plugin.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <vector>

namespace krel {

// Named, not anonymous: the record below holds these.
namespace raster_process_stack {

using SharedProcess = std::shared_ptr<ProcessRasterPlugin>;

// A process may be released last by a finishing run on a pool thread; its
// views and listeners live on the GUI thread, so it is always deleted there.
SharedProcess shareProcess(ProcessRasterPlugin* process)
{
    return SharedProcess(process, [](ProcessRasterPlugin* p) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread()) {
            delete p;
            return;
        }
        QMetaObject::invokeMethod(app, [p] { delete p; }, Qt::QueuedConnection);
    });
}

// What one run reads: taken on the GUI thread at its start and not touched
// by it again.
struct RunStep
{
    SharedProcess process;
    QHash<unsigned int, QVariant> values;
    bool enabled = true;
};

// The result travels back by pointer, so the GUI thread copies no pixels
// to take it.
using SharedRaster = std::shared_ptr<const Raster>;

SharedRaster evaluateStack(const std::vector<RunStep>& steps, const SharedRaster& source)
{
    auto working = std::make_shared<Raster>(*source);
    for (const RunStep& step : steps)
        if (step.enabled)
            *working = step.process->process(*working, step.values);
    return working;
}

} // namespace raster_process_stack

using raster_process_stack::RunStep;
using raster_process_stack::SharedProcess;
using raster_process_stack::SharedRaster;
using raster_process_stack::evaluateStack;
using raster_process_stack::shareProcess;

struct RasterProcessStackWidget::Impl : public IEventListener
{
    explicit Impl(RasterProcessStackWidget* owner) : q(owner) {}
    ~Impl() override
    {
        relayoutTimer.stop();
        // A running computation keeps its own copies and its share of the
        // processes; nothing of it reaches this record again.
        watcher.disconnect();
        for (const SharedProcess& process : stack)
            process->removeEventListener(this);
    }

    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void addActionClicked(QAction* action);
    void addClicked();
    ParameterViewGroup* makeGroup(const SharedProcess& process);
    void removePlugin(ProcessRasterPlugin* process);
    void relayoutParameters();
    void beginProcessing(const Raster& source);
    void processEvalComplete();

    RasterProcessStackWidget* q;
    QList<SharedProcess> stack;
    // The processes of the running computation; emptied once its result
    // has been delivered.
    std::vector<RunStep> snapshot;
    QFutureWatcher<SharedRaster> watcher;
    QTimer relayoutTimer;
    bool busy = false;
    std::optional<Raster> pending;
    QVBoxLayout* mainLayout = nullptr;
    QWidget* groupContainer = nullptr;
    QVBoxLayout* stackLayout = nullptr;
    QPushButton* addButton = nullptr;
};

RasterProcessStackWidget::RasterProcessStackWidget(QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>(this))
{
    d->mainLayout = new QVBoxLayout();
    d->mainLayout->setContentsMargins(0, 0, 0, 0);
    d->groupContainer = new QWidget();
    d->stackLayout = new QVBoxLayout(d->groupContainer);
    d->stackLayout->setContentsMargins(0, 0, 0, 0);
    d->addButton = new QPushButton(QStringLiteral("Add Effect"));
    d->mainLayout->addWidget(d->groupContainer);
    d->mainLayout->addWidget(d->addButton);
    d->mainLayout->addStretch();
    setLayout(d->mainLayout);
    setMinimumWidth(250);

    d->relayoutTimer.setSingleShot(true);
    connect(&d->relayoutTimer, &QTimer::timeout, this, [this] { d->relayoutParameters(); });
    connect(d->addButton, &QPushButton::clicked, this, [this] { d->addClicked(); });
    connect(&d->watcher, &QFutureWatcher<SharedRaster>::finished, this, [this] { d->processEvalComplete(); });
}

RasterProcessStackWidget::~RasterProcessStackWidget()
{
    // The groups' views talk to the processes: they go first.
    QDrawingUtils::clearLayout(d->stackLayout);
    d.reset();
}

bool RasterProcessStackWidget::isStackEmpty() const
{
    return d->stack.isEmpty();
}

int RasterProcessStackWidget::pluginCount() const
{
    return d->stack.size();
}

ProcessRasterPlugin* RasterProcessStackWidget::pluginAtIndex(int index) const
{
    return d->stack.at(index).get();
}

QHash<unsigned int, QVariant> RasterProcessStackWidget::valuesAtIndex(int index) const
{
    return d->stack.at(index)->parameterValues();
}

void RasterProcessStackWidget::beginProcessing(const Raster& source)
{
    if (d->stack.isEmpty()) {
        emit processingComplete(source);
        return;
    }
    d->beginProcessing(source);
}

bool RasterProcessStackWidget::isProcessing() const
{
    return d->busy;
}

bool RasterProcessStackWidget::isRelayoutPending() const
{
    return d->relayoutTimer.isActive();
}

QPushButton* RasterProcessStackWidget::addButton() const
{
    return d->addButton;
}

QList<ParameterViewGroup*> RasterProcessStackWidget::groups() const
{
    QList<ParameterViewGroup*> found;
    for (int i = 0; i < d->stackLayout->count(); ++i)
        if (auto* group = qobject_cast<ParameterViewGroup*>(d->stackLayout->itemAt(i)->widget()))
            found << group;
    return found;
}

// ---- the record ----------------------------------------------------------------

void RasterProcessStackWidget::Impl::addClicked()
{
    PluginFactory* registry = KrelCore::instance() ? KrelCore::instance()->plugins() : nullptr;
    if (!registry)
        return;
    QMenu menu;
    for (const QByteArray& id : registry->processRasterPluginIds()) {
        QAction* action = menu.addAction(translateString(id));
        action->setData(QVariant(id));
    }
    QObject::connect(&menu, &QMenu::triggered, q, [this](QAction* action) { addActionClicked(action); });
    menu.exec(addButton->mapToGlobal(QPoint(0, addButton->height())));
}

void RasterProcessStackWidget::Impl::addActionClicked(QAction* action)
{
    PluginFactory* registry = KrelCore::instance() ? KrelCore::instance()->plugins() : nullptr;
    if (!action || !registry)
        return;
    ProcessRasterPlugin* created = registry->createProcessRasterPlugin(action->data().toByteArray());
    if (!created)
        return;
    SharedProcess process = shareProcess(created);
    process->addEventListener(this, QByteArrayLiteral("stack"));
    stack.append(process);
    stackLayout->addWidget(makeGroup(process));
    emit q->stackModified();
}

ParameterViewGroup* RasterProcessStackWidget::Impl::makeGroup(const SharedProcess& process)
{
    auto* group = new ParameterViewGroup(process.get(), translateString(process->id()));
    auto* close = new QToolButton();
    close->setAutoRaise(true);
    close->setProperty("styleClass", QStringLiteral("noFrame"));
    close->setIcon(createIcon(QByteArrayLiteral("krel.core.close"), QSize(16, 16)));
    close->setToolTip(QStringLiteral("Remove"));
    group->addTitlebarWidget(close);
    group->expandGroup(false);
    process->layoutParameters(group);
    ProcessRasterPlugin* raw = process.get();
    QPointer<ParameterViewGroup> guarded(group);
    QObject::connect(close, &QToolButton::clicked, q, [this, raw, guarded] {
        if (guarded)
            guarded->deleteLater();
        removePlugin(raw);
    });
    return group;
}

void RasterProcessStackWidget::Impl::removePlugin(ProcessRasterPlugin* process)
{
    for (int i = 0; i < stack.size(); ++i) {
        if (stack.at(i).get() != process)
            continue;
        process->removeEventListener(this);
        // A running computation still holds its share; otherwise the
        // process goes now, after its group's views have let it go.
        SharedProcess removed = stack.takeAt(i);
        emit q->stackModified();
        return;
    }
}

void RasterProcessStackWidget::Impl::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    Q_UNUSED(b)
    if (code != ParameterValueChanged)
        return;
    if (auto* parameter = static_cast<Parameter*>(a))
        if (parameter->dirty() & 0x40000)
            relayoutTimer.start(10);
    emit q->stackModified();
}

void RasterProcessStackWidget::Impl::relayoutParameters()
{
    QList<bool> expanded;
    for (int i = 0; i < stackLayout->count(); ++i)
        if (auto* group = qobject_cast<ParameterViewGroup*>(stackLayout->itemAt(i)->widget()))
            expanded << group->isExpanded();
    QDrawingUtils::clearLayout(stackLayout);
    for (const SharedProcess& process : stack)
        stackLayout->addWidget(makeGroup(process));
    int k = 0;
    for (int i = 0; i < stackLayout->count(); ++i) {
        auto* group = qobject_cast<ParameterViewGroup*>(stackLayout->itemAt(i)->widget());
        if (!group)
            continue;
        if (k < expanded.size()) {
            if (expanded.at(k))
                group->expandGroup(false);
            else
                group->contractGroup(false);
        }
        ++k;
    }
}

void RasterProcessStackWidget::Impl::beginProcessing(const Raster& source)
{
    if (busy) {
        // The latest request wins; it starts once the running result is out.
        pending = source;
        return;
    }
    busy = true;
    snapshot.clear();
    for (const SharedProcess& process : stack)
        snapshot.push_back(RunStep {process, process->parameterValues(), process->isEnabled()});
    std::vector<RunStep> steps = snapshot;
    // The one copy of the source the run makes; the task shares it.
    SharedRaster copied = std::make_shared<const Raster>(source);
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [steps = std::move(steps), copied]() {
        return evaluateStack(steps, copied);
    }));
}

void RasterProcessStackWidget::Impl::processEvalComplete()
{
    const SharedRaster result = watcher.future().result();
    QPointer<RasterProcessStackWidget> alive(q);
    emit q->processingComplete(result ? *result : Raster());
    if (!alive)
        return;
    busy = false;
    snapshot.clear();
    if (pending) {
        Raster next = std::move(*pending);
        pending.reset();
        q->beginProcessing(next);
    }
}

} // namespace krel
