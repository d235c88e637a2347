/*
 * Paints a small ring whose fill reflects a parameter's track at the cache's frame, and turns
 * presses into key edits on the node. The constructor registers with the model and, if there is
 * one, the track. From then on receiveEvent keeps m_track, m_node and m_model in step with the
 * lifetimes of those objects and calls updateButton, which takes its colour from stateColor. A
 * press edits the node inside a KeyCapture, and the repaint follows from the events that the edit
 * causes.
 */
#include "studio/parameter_views/keyframe_button.h"

#include "kernel/geometry/spline.h"
#include "studio/commands/track_keys_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/track.h"

#include <QMouseEvent>
#include <QPainter>

namespace krel {

namespace {

const QByteArray keyframeButtonKey = QByteArrayLiteral("KeyframeButton");

// A setting that is absent or does not convert to QColor yields a default-constructed Color.
Color keyframeButtonColor(const char* key)
{
    const QVariant value = applicationSetting(QByteArray(key), QVariant());
    Color colour;
    if (value.canConvert<QColor>())
        colour.fromQColor(value.value<QColor>());
    return colour;
}

Color keyframeButtonFill(const QColor& colour)
{
    Color fill;
    fill.fromQColor(colour);
    return fill;
}

// A key edit of the button's parameter as one undo step; a click that
// changes nothing leaves no step.
class KeyCapture
{
public:
    // The capture lasts as long as this object, so the edit has to happen while it is in scope; an
    // early return still closes it. Without an undo manager the edit goes ahead unrecorded.
    KeyCapture(Node* node, unsigned int parameter, const QString& name) : m_undo(UndoManager::current())
    {
        if (m_undo)
            m_undo->startCapture(new TrackKeysUndo(node, parameter, name));
    }
    ~KeyCapture()
    {
        if (m_undo)
            m_undo->endCapture();
    }
    // A copy would end the same capture a second time.
    KeyCapture(const KeyCapture&) = delete;
    KeyCapture& operator=(const KeyCapture&) = delete;

private:
    UndoManager* m_undo;
};

} // namespace

KeyframeButton::KeyframeButton(Parameter* parameter, AbstractParameterModel* model, QWidget* parent)
    : QAbstractButton(parent), m_parameter(parameter), m_model(model)
{
    m_fill = keyframeButtonFill(QColor(Qt::transparent));
    if (!m_model)
        return;
    // Registered before the cache check, so a model of another kind can still report its deletion
    // and have m_model cleared.
    m_model->addEventListener(this, keyframeButtonKey);
    auto* cache = dynamic_cast<NodeCache*>(m_model);
    if (!cache)
        return;
    m_node = cache->node();
    // The width stays at the hinted 18 pixels and the height may shrink below 18 but not grow past
    // it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    if (!m_node)
        return;
    // A parameter without keys may have no track yet. listenTo accepts null, and TrackCreated
    // binds the track later.
    if (m_parameter)
        listenTo(m_node->parameterTrack(m_parameter->id()));
    m_highlight = keyframeButtonColor("krel.settings.ui.color.parameter.menu.highlight");
    m_default = keyframeButtonColor("krel.settings.ui.color.parameter.menu.default");
    m_outline = m_default;
    updateButton();
}

// Whatever has already announced its end was set to null by receiveEvent, so just the objects
// still bound are asked to drop this listener.
KeyframeButton::~KeyframeButton()
{
    if (m_track)
        m_track->removeEventListener(this);
    if (m_model)
        m_model->removeEventListener(this);
}

// Does not let go of a track bound earlier: callers remove the listener from the old one first, or
// its events would keep arriving here.
void KeyframeButton::listenTo(Track* track)
{
    m_track = track;
    if (m_track)
        m_track->addEventListener(this, keyframeButtonKey);
}

QSize KeyframeButton::sizeHint() const
{
    return QSize(18, 18);
}

QColor KeyframeButton::fillColor() const
{
    return m_fill;
}

QColor KeyframeButton::outlineColor() const
{
    return m_outline;
}

// The tests run from the general to the particular. With a key of value 5 at frame 10, frame 11
// gives yellow, frame 10 gives green while the model holds 5, and orange once the model holds 7.
Color KeyframeButton::stateColor() const
{
    if (!m_track || !m_track->isAnimated() || !m_parameter)
        return keyframeButtonFill(QColor(Qt::transparent));
    auto* cache = dynamic_cast<NodeCache*>(m_model);
    const double frame = cache ? cache->frame() : 0.0;
    if (!m_track->frameHasKey(frame))
        return keyframeButtonFill(QColor(Qt::yellow));
    const bool same = m_track->valueAtFrame(frame) == m_model->parameterValue(m_parameter->id());
    return keyframeButtonFill(same ? QColor(Qt::green) : QColor(255, 121, 0));
}

// Compares as QColor and leaves without a repaint when the state looks the same, so it may be
// called after any event.
void KeyframeButton::updateButton()
{
    const Color colour = stateColor();
    if (QColor(colour) == QColor(m_fill))
        return;
    m_fill = colour;
    update();
}

// For the track events, a carries the track concerned. The cases that unbind something clear the
// pointer first and refresh afterwards, so stateColor no longer reads the object that is going
// away.
void KeyframeButton::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    Q_UNUSED(b)
    switch (code) {
    case TrackCreated: {
        auto* track = static_cast<Track*>(a);
        // Tracks of other parameters are ignored, and the one already bound is not registered
        // twice.
        if (track && m_parameter && track->parameter() == m_parameter && track != m_track) {
            if (m_track)
                m_track->removeEventListener(this);
            listenTo(track);
            updateButton();
        }
        break;
    }
    case TrackWillBeDestroyed:
        if (a && a == m_track) {
            m_track->removeEventListener(this);
            m_track = nullptr;
            updateButton();
        }
        break;
    case CacheClean:
    case KeyInserted:
    case KeysRemoved:
        updateButton();
        break;
    case ModelWillBeDestroyed:
        // The cache tells this when its node is being destroyed: the node
        // deletes its tracks without a word once that is done, and a row
        // of a parameter editor may outlive it until its deferred deletion.
        if (m_track) {
            m_track->removeEventListener(this);
            m_track = nullptr;
        }
        m_node = nullptr;
        updateButton();
        break;
    // With the pointer cleared, the destructor skips its deregistration and a press finds no
    // cache, since a dynamic_cast of null gives null.
    case CacheDeleted:
    case ModelDeleted:
        m_model = nullptr;
        break;
    default:
        break;
    }
}

// Works on the press itself and does not call the base handler, so QAbstractButton does not enter
// its down state or emit clicked for it.
void KeyframeButton::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::MiddleButton) {
        // An ignored mouse event is passed on by Qt to the parent widget.
        event->ignore();
        return;
    }
    // Without a cache (or once it is gone) there is no node to animate.
    auto* cache = dynamic_cast<NodeCache*>(m_model);
    if (!cache || !m_node || !m_parameter)
        return;
    const unsigned int id = m_parameter->id();
    // Control without Shift ends here too: it changes nothing and sets no key.
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->modifiers() & Qt::ShiftModifier) {
            KeyCapture capture(m_node, id, QStringLiteral("Delete Keys"));
            m_node->destroyParameterTrack(id);
        }
        return;
    }
    // The first key makes the track: both are one step, and undoing it
    // leaves the parameter unkeyed as before.
    KeyCapture capture(m_node, id, QStringLiteral("Set Key"));
    if (!m_track) {
        Track* track = m_node->createParameterTrack(id);
        // The node announces a new track, which may already have bound it.
        if (track && track != m_track) {
            if (m_track)
                m_track->removeEventListener(this);
            listenTo(track);
        }
    }
    // No track could be made; the capture still closes on the way out.
    if (!m_track)
        return;
    // The spline type of the new key is 0 unless the node sits in a graph with the scene
    // attribute, whose parameter 12 then supplies it.
    int kind = 0;
    Graph* graph = m_node->graph();
    if (graph && (graph->attributes() & Node::SceneAttribute))
        kind = graph->parameterValue(12).toInt();
    m_track->insertKeyAtFrame(m_model->parameterData(id, Parameter::ValueRole), cache->frame(),
                              static_cast<SplinePoint::SplineType>(kind));
}

void KeyframeButton::enterEvent(QEvent* event)
{
    QAbstractButton::enterEvent(event);
    // Hovering changes the ring alone; the fill keeps showing the key state.
    m_outline = m_highlight;
    update();
}

void KeyframeButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_outline = m_default;
    update();
}

void KeyframeButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QBrush(QColor(m_outline)), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QColor(m_fill));
    // At the hinted size of 18 by 18 the circle's rectangle starts at x = 9 - 4 = 5 and y = 9 - 3
    // = 6 and is 8 wide. The pen of width 2 reaches one pixel beyond it.
    painter.drawEllipse(QRect(width() / 2 - 4, height() / 2 - 3, 8, 8));
}

} // namespace krel
