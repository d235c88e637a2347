/*
 * Holds what parameter models share: an id, the listeners and a counter of state changes, with
 * default answers for the rest. Values are not stored here; questions about a role are answered
 * with a fixed value or from the Parameter object found for the id. Changes announced through
 * dispatchEvent raise the counter first and then reach the listeners. The document's units come
 * from one installed function that all models share, asked when a parameter has no unit of its
 * own.
 */
#include "studio/parameters/abstract_parameter_model.h"

#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/parameters/unit_manager.h"
#include "studio/core/installed_hook.h"

#include "kernel/geometry/fresh_uuid.h"

namespace krel {

// One function serves all models, and a later call replaces it. While it is empty, unitOf answers
// 0 for parameters without a unit.
void AbstractParameterModel::installDocumentUnits(DocumentUnits units)
{
    installedHook<AbstractParameterModel, AbstractParameterModel::DocumentUnits>() = std::move(units);
}

const AbstractParameterModel::DocumentUnits& AbstractParameterModel::documentUnits()
{
    return installedHook<AbstractParameterModel, AbstractParameterModel::DocumentUnits>();
}

struct AbstractParameterModel::Impl
{
    EventDispatcher dispatcher;
    QUuid uniqueId = freshUuid();
    // Parameters may be touched by an evaluation's thread (their dirty
    // marks), so the count is atomic; its order against other memory does
    // not matter.
    std::atomic<quint64> stateChanges{0};
};

AbstractParameterModel::AbstractParameterModel() : d(new Impl) {}

AbstractParameterModel::~AbstractParameterModel()
{
    // Derived parts are already gone: listeners may only drop their pointer.
    d->dispatcher.dispatch(ModelDeleted, this, nullptr, nullptr);
}

// Refuses every value: false tells the caller that nothing was stored.
bool AbstractParameterModel::setParameterValue(const unsigned int& id, const QVariant& value)
{
    Q_UNUSED(id)
    Q_UNUSED(value)
    return false;
}

// The parameter is looked up in this model, but the view is bound to the model passed in, or to
// this one if that is null. An unknown id gives no view.
ParameterView* AbstractParameterModel::createParameterView(const unsigned int& id, ParameterViewTarget target,
                                                           AbstractParameterModel* model, int flags)
{
    Parameter* p = parameter(id);
    if (!p)
        return nullptr;
    // The bit is added to the caller's flags and does not replace them: 1 becomes 3 for a tool
    // bar.
    if (target == ToolbarTarget)
        flags |= 2;
    return ParameterFactory::current()->createView(p->parameterType(), model ? model : this, p, flags);
}

// Some roles ask for others through this same method: the tooltip for the name, the port mode for
// read-only, the display scale for unit and resolution. These references must not form a circle,
// or the call would never return.
QVariant AbstractParameterModel::parameterData(const unsigned int& id,
                                               Parameter::ParameterRole role) const
{
    switch (role) {
    case Parameter::ValueRole:
        return parameterValue(id);
    case Parameter::NameRole:
        return QStringLiteral("N\\A");
    case Parameter::ExposedRole:
        return false;
    case Parameter::UnitRole:
        return unitOf(id);
    case Parameter::UnitMaskRole:
        return 0;
    case Parameter::AnimatableRole:
        return false;
    case Parameter::PortModeRole:
        return parameterData(id, Parameter::ReadOnlyRole).toBool() ? 2 : 3;
    case Parameter::ViewFlagsRole:
        return 0;
    case Parameter::TooltipRole:
        return parameterData(id, Parameter::NameRole);
    case Parameter::LockedRole: {
        // An unknown id gives an invalid QVariant, which toBool reads as false.
        Parameter* p = parameter(id);
        return p ? QVariant(p->isLocked()) : QVariant();
    }
    case Parameter::EnabledRole:
        return true;
    case Parameter::ReadOnlyRole:
        return false;
    case Parameter::ChannelKindRole: {
        Parameter* p = parameter(id);
        return p ? QVariant(p->channelKind()) : QVariant();
    }
    case Parameter::ListedRole:
        return true;
    case Parameter::ResolutionRole:
        return 72;
    case Parameter::DisplayScaleRole: {
        const int unit = parameterData(id, Parameter::UnitRole).toInt();
        if (unit == Pixel || unit == Percent)
            return 1.0;
        const double dpi = parameterData(id, Parameter::ResolutionRole).toInt();
        // The inverse of the pixels in one unit: a unit of 72 pixels at the given resolution
        // yields 1 / 72, about 0.0139. Pixel and percent values are left unscaled above.
        return 1.0 / UnitManager::convertValue(1.0, Unit(unit), Pixel, dpi);
    }
    default:
        return QVariant();
    }
}

// Only value, lock and unit can be written; other roles are ignored without a sign. The value
// branch drops the result of setParameterValue, so a refusal goes unnoticed here.
void AbstractParameterModel::setParameterData(const unsigned int& id, Parameter::ParameterRole role,
                                              const QVariant& value)
{
    switch (role) {
    case Parameter::ValueRole:
        setParameterValue(id, value);
        return;
    case Parameter::LockedRole: {
        Parameter* p = parameter(id);
        if (!p)
            return;
        p->setIsLocked(value.toBool());
        dispatchEvent(ParameterMetadataChanged, p, nullptr);
        return;
    }
    case Parameter::UnitRole: {
        Parameter* p = parameter(id);
        if (!p)
            return;
        if (auto* dp = dynamic_cast<DoubleParameter*>(p))
            dp->setUnit(Unit(value.toInt()));
        else if (p->parameterType() == DataInteger)
            if (auto* ip = dynamic_cast<IntegerParameter*>(p))
                ip->setUnit(Unit(value.toInt()));
        // Sent for every parameter found, even one that is neither double nor integer and so took
        // no unit.
        dispatchEvent(ParameterMetadataChanged, p, nullptr);
        return;
    }
    default:
        return;
    }
}

// A unit of 0 counts as not set, so a parameter holding 0 falls through to the document's
// function.
int AbstractParameterModel::unitOf(const unsigned int& id) const
{
    Parameter* p = parameter(id);
    int unit = 0;
    if (auto* dp = dynamic_cast<DoubleParameter*>(p))
        unit = int(dp->unit());
    else if (p && p->parameterType() == DataInteger)
        if (auto* ip = dynamic_cast<IntegerParameter*>(p))
            unit = int(ip->unit());
    if (unit != 0)
        return unit;
    // No unit of its own: the document's unit for the parameter's group.
    const DocumentUnits& units = documentUnits();
    if (!units)
        return 0;
    const int group = parameterData(id, Parameter::UnitMaskRole).toInt();
    return units(group);
}

GraphAddress AbstractParameterModel::address() const
{
    return GraphAddress();
}

// Writes in the hash's order, which is unspecified, so the values must not depend on one another's
// order. A refused value does not stop the rest.
void AbstractParameterModel::setParameterValues(const QHash<unsigned int, QVariant>& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setParameterValue(it.key(), it.value());
}

QHash<unsigned int, QVariant> AbstractParameterModel::parameterValues() const
{
    return {};
}

// Does nothing here, so callers can bracket their writes without asking whether a model records
// undo.
void AbstractParameterModel::beginUndoCapture() {}

void AbstractParameterModel::endUndoCapture() {}

// Only announces the end; the object is not deleted here. ModelDeleted follows from the
// destructor.
void AbstractParameterModel::destroy()
{
    dispatchEvent(ModelWillBeDestroyed, nullptr, nullptr);
}

void AbstractParameterModel::dispatchEvent(int event, void* a, void* b)
{
    // Counted before the listeners run, so one that reads stateChanges finds this event already
    // included.
    noteStateChange();
    d->dispatcher.dispatch(event, this, a, b);
}

quint64 AbstractParameterModel::stateChanges() const
{
    return d->stateChanges.load(std::memory_order_relaxed);
}

void AbstractParameterModel::noteStateChange()
{
    d->stateChanges.fetch_add(1, std::memory_order_relaxed);
}

QUuid AbstractParameterModel::uniqueId() const
{
    return d->uniqueId;
}

void AbstractParameterModel::setUniqueId(const QUuid& id)
{
    d->uniqueId = id;
    // Listeners get a pointer to the stored id, which is already the new one. The event is sent
    // even if the id is the same as before.
    dispatchEvent(UniqueIdChanged, &d->uniqueId, nullptr);
}

void AbstractParameterModel::regenUniqueId()
{
    // Told like any other change of id: listeners that find the model by
    // its id (graphs, caches) would otherwise keep the old one.
    setUniqueId(QUuid::createUuid());
}

void AbstractParameterModel::addEventListener(IEventListener* listener, const QByteArray& key)
{
    d->dispatcher.addListener(listener, key);
}

void AbstractParameterModel::removeEventListener(IEventListener* listener)
{
    d->dispatcher.removeListener(listener);
}

} // namespace krel
