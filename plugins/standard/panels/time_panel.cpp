#include "plugins/standard/panels/time_panel.h"

#include "plugins/standard/panels/frames_bar.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/scene.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/parameter.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/widgets/flush_layout.h"
#include "studio/widgets/krel_spin_box.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>

namespace krel::standard {
namespace {

// The boxes cover every frame a scene can hold, before zero too.
constexpr double FrameLimit = 1000000.0;

CacheController* timeController()
{
    return core::controller();
}

// One transport step on the installed controller; none without one.
void stepTime(void (CacheController::*step)())
{
    if (CacheController* controller = timeController())
        (controller->*step)();
}

CleanDoubleSpinBox* frameBox(double value)
{
    auto* box = new CleanDoubleSpinBox();
    box->setMinimum(-FrameLimit);
    box->setMaximum(FrameLimit);
    box->setMaximumWidth(45);
    box->setValue(value);
    return box;
}

QPushButton* transportButton(const char* icon, const QString& tip)
{
    auto* button = new QPushButton(QString());
    button->setProperty("styleClass", QStringLiteral("noFrame"));
    button->setIcon(createIcon(QByteArray(icon), QSize()));
    button->setMinimumSize(32, 32);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    return button;
}

int frameOf(double value)
{
    return int(std::lround(std::fmax(-FrameLimit, std::fmin(FrameLimit, value))));
}

} // namespace

const QByteArray TimePanel::IdType = QByteArrayLiteral("krel.panel.time_controls");

TimePanel::TimePanel() : Panel(IdType)
{
    setOrientation(Qt::Vertical);
    auto* layout = flushLayout<QHBoxLayout>();

    m_framesBar = new FramesBar();
    m_framesBar->setEndFrame(100);
    m_currentBox = frameBox(0);
    // A typed frame is gone to once it is entered, not digit by digit.
    m_currentBox->setKeyboardTracking(false);
    connect(m_currentBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &TimePanel::currentFrameTyped);
    connect(m_framesBar, &FramesBar::frameChanged, this, &TimePanel::frameBarUpdated);
    // Values before connections: building the panel writes nothing to a
    // scene.
    m_firstBox = frameBox(0);
    // The range is written once a frame is entered: the scene holds the
    // last frame at or after the first, and a partly typed number would be
    // put right under the person's fingers.
    m_firstBox->setKeyboardTracking(false);
    connect(m_firstBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &TimePanel::startFrameChanged);
    m_lastBox = frameBox(100);
    m_lastBox->setKeyboardTracking(false);
    connect(m_lastBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &TimePanel::endFrameChanged);

    m_first = transportButton("krel.plugin.icon.first_frame", QStringLiteral("Go to First Frame"));
    m_previous = transportButton("krel.plugin.icon.previous_frame", QStringLiteral("Go to Previous Frame"));
    m_play = transportButton("krel.plugin.icon.play", QString());
    m_play->setCheckable(true);
    m_next = transportButton("krel.plugin.icon.next_frame", QStringLiteral("Go to Next Frame"));
    m_last = transportButton("krel.plugin.icon.last_frame", QStringLiteral("Go to Last Frame"));
    connect(m_first, &QPushButton::clicked, this, &TimePanel::firstFrameClick);
    connect(m_previous, &QPushButton::clicked, this, &TimePanel::previousFrameClick);
    connect(m_play, &QPushButton::toggled, this, &TimePanel::playToggle);
    connect(m_next, &QPushButton::clicked, this, &TimePanel::nextFrameClick);
    connect(m_last, &QPushButton::clicked, this, &TimePanel::lastFrameClick);

    layout->addWidget(m_firstBox);
    layout->addWidget(m_framesBar);
    layout->addWidget(m_lastBox);
    layout->addWidget(m_first);
    layout->addWidget(m_previous);
    layout->addWidget(m_play);
    layout->addWidget(m_next);
    layout->addWidget(m_last);
    layout->addWidget(m_currentBox);
    setPanelLayout(layout);

    setMinimumSize(100, 40);
    setMaximumHeight(40);
    m_currentBox->setEnabled(false);
    m_framesBar->setEnabled(false);

    if (CacheController* controller = timeController())
        connect(controller, &CacheController::frameChanged, this, &TimePanel::frameChanged);
}

TimePanel::~TimePanel()
{
    showScene(nullptr);
}

void TimePanel::showScene(Scene* scene)
{
    moveListener(m_scene, scene, this, QByteArrayLiteral("Time Panel"));
}

void TimePanel::showRange()
{
    if (!m_scene)
        return;
    // Showing the range is not an edit: the boxes are filled with their
    // signals blocked, so nothing is written back, and the ruler is set
    // directly.
    const int first = m_scene->firstFrame();
    const int last = m_scene->lastFrame();
    {
        const QSignalBlocker firstBlocker(m_firstBox);
        const QSignalBlocker lastBlocker(m_lastBox);
        m_firstBox->setValue(first);
        m_lastBox->setValue(last);
    }
    m_framesBar->setStartFrame(first);
    m_framesBar->setEndFrame(last);
}

void TimePanel::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    Q_UNUSED(b)
    // Only the shown scene is listened to.
    if (code != ParameterValueChanged || !m_scene || !a)
        return;
    const unsigned int id = static_cast<Parameter*>(a)->id();
    if (id == Scene::FirstFrameParameter || id == Scene::LastFrameParameter)
        showRange();
}

void TimePanel::frameChanged(double frame)
{
    {
        // The ruler follows the controller without sending the frame back.
        const QSignalBlocker blocker(m_framesBar);
        m_framesBar->setCurrentFrame(frameOf(frame));
    }
    showCurrentFrame(frame);
}

void TimePanel::showCurrentFrame(double frame)
{
    // Showing the frame is not a request to go there.
    const QSignalBlocker blocker(m_currentBox);
    m_currentBox->setValue(frame);
}

void TimePanel::frameBarUpdated(int frame)
{
    showCurrentFrame(frame);
    if (CacheController* controller = timeController())
        controller->gotoFrame(frame);
}

void TimePanel::currentFrameTyped(double value)
{
    const int frame = frameOf(value);
    showCurrentFrame(frame);
    if (CacheController* controller = timeController())
        controller->gotoFrame(frame);
}

void TimePanel::startFrameChanged(double value)
{
    m_framesBar->setStartFrame(frameOf(value));
    if (!m_scene)
        return;
    setRange([this, value] { m_scene->setFirstFrame(frameOf(value)); });
}

void TimePanel::endFrameChanged(double value)
{
    m_framesBar->setEndFrame(frameOf(value));
    if (!m_scene)
        return;
    setRange([this, value] { m_scene->setLastFrame(frameOf(value)); });
}

void TimePanel::setRange(const std::function<void()>& edit)
{
    // An edit of the range is a step of its own, undone as an edit of the
    // scene's frame fields in its parameters is; both frames are kept, as
    // an edit of one may move the other.
    UndoManager* undo = UndoManager::current();
    if (undo)
        undo->startParameterCapture(m_scene);
    edit();
    if (undo)
        undo->endCapture();
    // The scene may keep another range than the one typed, and an unchanged
    // value tells nobody.
    showRange();
}

void TimePanel::playToggle(bool checked)
{
    CacheController* controller = timeController();
    if (!controller)
        return;
    if (checked)
        controller->play();
    else
        controller->pause();
}

void TimePanel::firstFrameClick() { stepTime(&CacheController::gotoFirstFrame); }
void TimePanel::lastFrameClick() { stepTime(&CacheController::gotoLastFrame); }
void TimePanel::nextFrameClick() { stepTime(&CacheController::gotoNextFrame); }
void TimePanel::previousFrameClick() { stepTime(&CacheController::gotoPreviousFrame); }

void TimePanel::globalEnable(bool on)
{
    m_currentBox->setEnabled(on);
    m_framesBar->setEnabled(on);
    m_first->setEnabled(on);
    m_previous->setEnabled(on);
    m_play->setEnabled(on);
    m_next->setEnabled(on);
    m_last->setEnabled(on);
    m_firstBox->setEnabled(on);
    m_lastBox->setEnabled(on);
}

void TimePanel::activeGraphChanged(Graph* graph, Graph* previous)
{
    Q_UNUSED(previous)
    // The scene shown last may go while another graph, or none, is active
    // (deleted from the library): a range edit must not reach it then.
    showScene(nullptr);
    {
        // A change of graph ends the controller's playback, whether it hears
        // of the change before this panel or after: the button shows that
        // without asking for it again.
        const QSignalBlocker blocker(m_play);
        CacheController* controller = timeController();
        m_play->setChecked(graph && controller && controller->isPlaying() && controller->graph() == graph);
    }
    if (graph && (graph->attributes() & Node::SceneAttribute)) {
        if (auto* scene = dynamic_cast<Scene*>(graph)) {
            showScene(scene);
            showRange();
            // The panel may open, or see the scene, after the controller
            // went to its frame: it shows that frame, not the one it was
            // built with.
            if (CacheController* controller = timeController())
                frameChanged(controller->requestedFrame());
        }
    }
    globalEnable(graph != nullptr);
}

void TimePanel::projectWillClose(Project* project)
{
    Q_UNUSED(project)
    // The scene goes with its project; a range edit must not reach it
    // afterwards.
    showScene(nullptr);
}

} // namespace krel::standard
