#include "studio/parameters/abstract_parameter_model.h"

#include "studio/graph/event_code.h"

namespace krel {

struct AbstractParameterModel::Impl
{
    EventDispatcher dispatcher;
    QUuid uniqueId = QUuid::createUuid();
};

AbstractParameterModel::AbstractParameterModel() : d(new Impl) {}

AbstractParameterModel::~AbstractParameterModel()
{
    // Derived parts are already gone: listeners may only drop their pointer.
    d->dispatcher.dispatch(ModelDeleted, this, nullptr, nullptr);
}

bool AbstractParameterModel::setParameterValue(const unsigned int& id, const QVariant& value)
{
    Q_UNUSED(id)
    Q_UNUSED(value)
    return false;
}

void AbstractParameterModel::setParameterValues(const QHash<unsigned int, QVariant>& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setParameterValue(it.key(), it.value());
}

QHash<unsigned int, QVariant> AbstractParameterModel::parameterValues() const
{
    return {};
}

void AbstractParameterModel::beginUndoCapture() {}

void AbstractParameterModel::endUndoCapture() {}

void AbstractParameterModel::destroy()
{
    dispatchEvent(ModelWillBeDestroyed, nullptr, nullptr);
}

void AbstractParameterModel::dispatchEvent(int event, void* a, void* b)
{
    d->dispatcher.dispatch(event, this, a, b);
}

QUuid AbstractParameterModel::uniqueId() const
{
    return d->uniqueId;
}

void AbstractParameterModel::setUniqueId(const QUuid& id)
{
    d->uniqueId = id;
    dispatchEvent(UniqueIdChanged, &d->uniqueId, nullptr);
}

void AbstractParameterModel::regenUniqueId()
{
    d->uniqueId = QUuid::createUuid();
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
