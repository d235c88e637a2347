/*
 * Gives tools their shared base: a table of owned parameters, a cursor drawn from the tool's id,
 * and the hint, feedback, frame and snapping state. The pointer and key hooks defined here mostly
 * do nothing, so a subclass overrides what it needs. A value change runs through
 * setParameterValue, which stores it in the parameter, dispatches an event and then calls
 * parameterUpdated. Requests such as surrendering control or locking the selection go out as
 * events, while hints, feedback and frame colour are announced by Qt signals.
 */
#include "studio/tools/tool.h"

#include "studio/core/core.h"
#include "studio/core/icon_factory.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/parameter.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <map>

namespace krel {

const QColor Tool::FrameColors::green = QColor(0, 150, 0);
const QColor Tool::FrameColors::red = QColor(150, 0, 0);

namespace {

// The pointer artwork with the tool's icon and its shadow beside it.
QCursor composeToolCursor(const QByteArray& id)
{
    // The sizes fit the canvas exactly: the 18-pixel icon at 12 ends at 30, and its shadow at 14
    // ends at 32. The shadow is drawn before the icon so that the icon covers it. Artwork that
    // fails to load is skipped, leaving that area transparent.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QImage pointer(QStringLiteral(":/plugin_resources/cursors/pointer-black.png"));
    if (!pointer.isNull())
        painter.drawImage(QPointF(0, 0), pointer.scaled(14, 14, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    const QPixmap icon = createPixmapIcon(id, QSize(18, 18));
    if (!icon.isNull()) {
        painter.drawPixmap(QPointF(14, 14), IconFactory::tintImage(icon.toImage(), QColor(0, 0, 0, 150)));
        painter.drawPixmap(QPointF(12, 12), icon);
    }
    // Painting ends before the pixmap is handed to the cursor. The hot spot at 0, 0 is the
    // top-left corner of the pointer artwork.
    painter.end();
    return QCursor(pixmap, 0, 0);
}

HelpManager* toolHelp()
{
    return core::help();
}

} // namespace

struct Tool::Impl
{
    QByteArray id;
    // Ascending id order, as the tool bar and the panel list them.
    std::map<unsigned int, Parameter*> parameters;
    QCursor cursor;
    // Transparent stands for no frame; clearViewportFrame compares against it.
    QColor frameColor = QColor(Qt::transparent);
    HelpHint hint;
    QString feedback;
    unsigned int features = 0;
    bool continuousSnapping = false;
    bool snapOnMove = true;
    bool keyTriggersMouseMove = false;
};

Tool::Tool(const QByteArray& id) : QObject(nullptr), d(std::make_unique<Impl>())
{
    // The static initialiser runs once, when the first tool is constructed. Both spellings are
    // registered because Qt looks up the argument types of queued signals by the name written in
    // the signature.
    static const bool registered = [] {
        qRegisterMetaType<ToolPtr>("ToolPtr");
        qRegisterMetaType<ToolPtr>("krel::ToolPtr");
        qRegisterMetaType<HelpHint>("HelpHint");
        qRegisterMetaType<HelpHint>("krel::HelpHint");
        return true;
    }();
    Q_UNUSED(registered)
    d->id = id;
    d->cursor = composeToolCursor(id);
}

Tool::~Tool()
{
    // The tool owns what is still in the table; a parameter taken out by removeParameter is not
    // deleted here.
    for (auto& entry : d->parameters)
        delete entry.second;
    d->parameters.clear();
}

QByteArray Tool::id() const { return d->id; }

QCursor Tool::cursor(CursorStyle) const { return d->cursor; }
void Tool::activated() {}
void Tool::deactivated() {}
bool Tool::keyDown(const ToolContext&) { return false; }
bool Tool::keyUp(const ToolContext&) { return false; }
int Tool::mouseDown(const ToolContext&) { return 0; }
int Tool::mouseDoubleClick(const ToolContext&) { return 0; }
int Tool::mouseUp(const ToolContext&) { return 0; }
int Tool::mouseMove(const ToolContext&) { return 0; }
int Tool::hoverEnter(const ToolContext&) { return 0; }
int Tool::hoverMove(const ToolContext&) { return 0; }
int Tool::hoverLeave(const ToolContext&) { return 0; }

void Tool::enter(const ToolContext&)
{
    if (HelpManager* help = toolHelp())
        help->setHint(d->hint);
}

// The stored hint is kept, so the next enter shows it again. Overrides need to call this version,
// as NodeTool::leave does, or the hint stays up.
void Tool::leave()
{
    if (HelpManager* help = toolHelp())
        help->clearHint();
}

ViewportLayer* Tool::createGizmoLayer() { return nullptr; }

Parameter* Tool::parameter(const unsigned int& id) const
{
    auto it = d->parameters.find(id);
    return it == d->parameters.end() ? nullptr : it->second;
}

// Only the value comes from the parameter itself; other roles go to the base model. An unknown id
// yields an invalid QVariant.
QVariant Tool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role != Parameter::ValueRole)
        return AbstractParameterModel::parameterData(id, role);
    Parameter* p = parameter(id);
    return p ? p->value() : QVariant();
}

void Tool::setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value)
{
    if (role == Parameter::ValueRole) {
        setParameterValue(id, value);
        return;
    }
    AbstractParameterModel::setParameterData(id, role, value);
    // The event takes non-const pointers, hence the local copies. They die when this method
    // returns, so a receiver must not keep them.
    unsigned int changedId = id;
    Parameter::ParameterRole changedRole = role;
    dispatchEvent(ParameterDataChanged, &changedId, &changedRole);
}

bool Tool::setParameterValue(const unsigned int& id, const QVariant& value)
{
    if (!parameter(id))
        return false;
    auto it = d->parameters.find(id);
    if (it == d->parameters.end())
        return false;
    Parameter* p = it->second;
    // When the parameter reports false, neither the event nor parameterUpdated follows. Otherwise
    // listeners are told before the subclass hook runs.
    if (!p->setValue(value))
        return false;
    QVariant current = p->value();
    dispatchEvent(ParameterValueChanged, p, &current);
    parameterUpdated(p);
    return true;
}

QVariant Tool::parameterValue(const unsigned int& id) const
{
    auto it = d->parameters.find(id);
    return it == d->parameters.end() ? QVariant() : it->second->value();
}

void Tool::setParameterValues(const QHash<unsigned int, QVariant>& values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        auto found = d->parameters.find(it.key());
        if (found == d->parameters.end())
            continue;
        Parameter* p = found->second;
        // A changed value reaches parameterUpdated inside this call and again below, so overrides
        // must tolerate repeats. The table is checked again afterwards because the first call may
        // have removed the parameter.
        setParameterValue(it.key(), it.value());
        // An unchanged value is applied again: a restored option re-applies
        // what it stands for. A button's value only counts presses.
        if (d->parameters.count(it.key()) && p->parameterType() != DataButton)
            parameterUpdated(p);
    }
}

QHash<unsigned int, QVariant> Tool::parameterValues() const
{
    QHash<unsigned int, QVariant> values;
    for (const auto& entry : d->parameters)
        values.insert(entry.first, entry.second->value());
    return values;
}

void Tool::layoutParameters(NodeCache*, ParameterLayout*) {}

void Tool::snap(const point_d, QVector<SnapResult>&, ViewportController*) {}

void Tool::receiveEvent(int, void*, void*, void*) {}

void Tool::parameterUpdated(Parameter*) {}

void Tool::addParameter(Parameter* parameter)
{
    // The first parameter with an id wins. A rejected duplicate is not taken over, so it stays the
    // caller's to delete.
    if (!parameter || d->parameters.count(parameter->id()))
        return;
    d->parameters.emplace(parameter->id(), parameter);
    parameter->setModel(this);
}

void Tool::removeParameter(Parameter* parameter)
{
    if (!parameter)
        return;
    // The pointer is compared as well as the id, so a different parameter sharing the id cannot
    // evict the registered one.
    auto it = d->parameters.find(parameter->id());
    if (it != d->parameters.end() && it->second == parameter)
        d->parameters.erase(it);
}

QList<unsigned int> Tool::parameterIds() const
{
    QList<unsigned int> ids;
    for (const auto& entry : d->parameters)
        ids.append(entry.first);
    return ids;
}

void Tool::updateCursor() { dispatchEvent(ToolCursorChanged, nullptr, nullptr); }

void Tool::setSelectionLayerFeatures(unsigned int features)
{
    // NodeTool::complete sets its gizmo bit after each drawing; this check keeps such repeats from
    // dispatching an event.
    if (features == d->features)
        return;
    d->features = features;
    dispatchEvent(ToolSelectionFeaturesChanged, nullptr, nullptr);
}

unsigned int Tool::selectionLayerFeatures() const { return d->features; }
void Tool::lockSelection() { dispatchEvent(ToolSelectionLocked, nullptr, nullptr); }
void Tool::unlockSelection() { dispatchEvent(ToolSelectionUnlocked, nullptr, nullptr); }
void Tool::surrenderControl() { dispatchEvent(ToolControlSurrendered, nullptr, nullptr); }

void Tool::setUseContinuousSnapping(bool use) { d->continuousSnapping = use; }
bool Tool::useContinuousSnapping() const { return d->continuousSnapping; }
void Tool::setSnapOnMove(bool snap) { d->snapOnMove = snap; }
bool Tool::snapOnMove() const { return d->snapOnMove; }
void Tool::setKeyTriggersMouseMove(bool triggers) { d->keyTriggersMouseMove = triggers; }
bool Tool::keyTriggersMouseMove() const { return d->keyTriggersMouseMove; }

void Tool::setHint(const HelpHint& hint)
{
    if (!(hint.options == d->hint.options))
        d->hint.options = hint.options;
    // The step numbers are copied even when the options match: for the second of three NodeTool
    // hints, value is 2 and total is 3.
    d->hint.value = hint.value;
    d->hint.total = hint.total;
    if (HelpManager* help = toolHelp())
        help->setHint(d->hint);
    emit hintWasSet(d->hint);
}

void Tool::setHint(const QString& text)
{
    HelpHint hint;
    hint.options.append(HintOption(text, QList<HintOption::ActionCode>()));
    setHint(hint);
}

void Tool::clearHint() { emit hintWasSet(HelpHint()); }
HelpHint Tool::hint() const { return d->hint; }

void Tool::setFeedback(const QString& text)
{
    d->feedback = text;
    emit feedbackWasSet(text);
}

void Tool::clearFeedback()
{
    d->feedback.clear();
    emit feedbackWasSet(QString());
}

QString Tool::feedback() const { return d->feedback; }

void Tool::setViewportFrame(const QColor& color)
{
    if (color == d->frameColor)
        return;
    d->frameColor = color;
    emit setFrameColor(color);
}

void Tool::clearViewportFrame()
{
    // Repeated clears stay silent. Resetting the stored colour lets a later setViewportFrame with
    // the same colour as before signal again.
    if (d->frameColor == QColor(Qt::transparent))
        return;
    d->frameColor = QColor(Qt::transparent);
    emit clearFrameColor();
}

QColor Tool::viewportFrameColor() const { return d->frameColor; }

double nudgeDistance(Qt::KeyboardModifiers modifiers)
{
    // Control is tested first, so Control with Alt gives the small step. Without stored settings
    // the distances are 1 with Control, 20 with Alt and 5 otherwise.
    if (modifiers & Qt::ControlModifier)
        return applicationSetting("nudge.small", 1.0).toDouble();
    if (modifiers & Qt::AltModifier)
        return applicationSetting("nudge.large", 20.0).toDouble();
    return applicationSetting("nudge.normal", 5.0).toDouble();
}

} // namespace krel
