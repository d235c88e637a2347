#include "studio/parameter_views/raster_process_stack_widget.h"

#include "studio/core/core.h"
#include "studio/core/event_dispatcher.h"
#include "studio/core/pool_task.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/event_code.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/process_raster_plugin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace krel {

// Named, not anonymous: the record below holds these.
namespace raster_process_stack {

using SharedProcess = std::shared_ptr<ProcessRasterPlugin>;

// A process's views and listeners live on the GUI thread, so it is always
// deleted there. Runs let go of their shares on the GUI thread (their relay
// owns them); a share released on another thread still defers the deletion.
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

// One run's data. The GUI thread fills `steps` and `source` before the run
// starts; the pool thread writes `result` and then touches none of it
// again. Only the run's relay owns it, so the processes are always let go
// on the GUI thread.
struct Run
{
    std::vector<RunStep> steps;
    SharedRaster source;
    SharedRaster result;
};

// What the pool thread and the relay share. The end of the run is told
// under the lock, which orders everything the run wrote before whoever
// takes the lock next; the notice goes to the relay only while it lives.
struct RunMailbox
{
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    QObject* receiver = nullptr;
    // Made on the GUI thread; posted at most once.
    std::unique_ptr<QEvent> notice;
};

QEvent::Type runFinishedEvent()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void runOnPool(Run* run, const std::shared_ptr<RunMailbox>& mailbox)
{
    run->result = evaluateStack(run->steps, run->source);
    std::lock_guard<std::mutex> lock(mailbox->mutex);
    mailbox->finished = true;
    if (mailbox->receiver && mailbox->notice)
        QCoreApplication::postEvent(mailbox->receiver, mailbox->notice.release());
    mailbox->finishedChanged.notify_all();
}

// Lives on the GUI thread from a run's start until its result has been
// taken, whether or not the widget that started it still exists: it owns
// the run's data, receives the pool thread's notice and hands the result to
// its owner, if any is left.
class RunRelay : public QObject
{
public:
    RunRelay(std::unique_ptr<Run> run, std::shared_ptr<RunMailbox> mailbox,
             std::function<void(const SharedRaster&)> deliver)
        : QObject(QCoreApplication::instance()), m_run(std::move(run)), m_mailbox(std::move(mailbox)),
          m_deliver(std::move(deliver))
    {
        m_mailbox->notice = std::make_unique<QEvent>(runFinishedEvent());
        m_mailbox->receiver = this;
    }

    ~RunRelay() override
    {
        std::unique_lock<std::mutex> lock(m_mailbox->mutex);
        m_mailbox->receiver = nullptr;
        // Only when the application goes away during a run: its data must
        // outlive the pool thread's use of it.
        if (m_run)
            m_mailbox->finishedChanged.wait(lock, [this] { return m_mailbox->finished; });
    }

    Run* run() const { return m_run.get(); }
    // The owner is going: the result is dropped when it comes.
    void detach() { m_deliver = nullptr; }

    bool event(QEvent* e) override
    {
        if (e->type() != runFinishedEvent())
            return QObject::event(e);
        {
            std::lock_guard<std::mutex> lock(m_mailbox->mutex);
            m_mailbox->receiver = nullptr;
        }
        // Released when this returns, after the result was delivered.
        const std::unique_ptr<Run> run = std::move(m_run);
        const auto deliver = std::move(m_deliver);
        m_deliver = nullptr;
        deleteLater();
        if (deliver)
            deliver(run->result);
        return true;
    }

private:
    std::unique_ptr<Run> m_run;
    std::shared_ptr<RunMailbox> m_mailbox;
    std::function<void(const SharedRaster&)> m_deliver;
};

} // namespace raster_process_stack

using raster_process_stack::Run;
using raster_process_stack::RunMailbox;
using raster_process_stack::RunRelay;
using raster_process_stack::RunStep;
using raster_process_stack::SharedProcess;
using raster_process_stack::SharedRaster;
using raster_process_stack::shareProcess;

struct RasterProcessStackWidget::Impl : public IEventListener
{
    explicit Impl(RasterProcessStackWidget* owner) : q(owner) {}
    ~Impl() override
    {
        relayoutTimer.stop();
        // A running computation keeps its own copies and its share of the
        // processes; nothing of it reaches this record again.
        if (relay)
            relay->detach();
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
    void processEvalComplete(const SharedRaster& result);

    RasterProcessStackWidget* q;
    QList<SharedProcess> stack;
    // The running computation, until its result has been delivered.
    RunRelay* relay = nullptr;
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
    PluginFactory* registry = PluginFactory::installed();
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
    PluginFactory* registry = PluginFactory::installed();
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
    auto run = std::make_unique<Run>();
    for (const SharedProcess& process : stack)
        run->steps.push_back(RunStep {process, process->parameterValues(), process->isEnabled()});
    // The one copy of the source the run makes.
    run->source = std::make_shared<const Raster>(source);
    auto mailbox = std::make_shared<RunMailbox>();
    relay = new RunRelay(std::move(run), mailbox, [this](const SharedRaster& result) { processEvalComplete(result); });
    Run* data = relay->run();
    startPoolTask(QThreadPool::globalInstance(), [data, mailbox] { raster_process_stack::runOnPool(data, mailbox); });
}

void RasterProcessStackWidget::Impl::processEvalComplete(const SharedRaster& result)
{
    relay = nullptr;
    QPointer<RasterProcessStackWidget> alive(q);
    emit q->processingComplete(result ? *result : Raster());
    if (!alive)
        return;
    busy = false;
    if (pending) {
        Raster next = std::move(*pending);
        pending.reset();
        q->beginProcessing(next);
    }
}

} // namespace krel
