#include "studio/document/library_item.h"

#include "studio/core/core.h"

namespace krel {

namespace {
constexpr int EditRequested = 114;
}

struct LibraryItem::Impl {
    QUuid id = QUuid::createUuid();
    QString name;
    QByteArray type;
    QString typeName;
    EventDispatcher events;
};

LibraryItem::LibraryItem(const QByteArray& type) : LibraryItem(QString(), type) {}

LibraryItem::LibraryItem(const QString& name, const QByteArray& type) : d(std::make_unique<Impl>())
{
    d->name = name;
    d->type = type;
    d->typeName = translateString(type);
}

LibraryItem::~LibraryItem() = default;

QByteArray LibraryItem::type() const
{
    return d->type;
}

QString LibraryItem::typeName() const
{
    return d->typeName;
}

QUuid LibraryItem::uniqueId() const
{
    return d->id;
}

QString LibraryItem::name() const
{
    return d->name;
}

void LibraryItem::setName(const QString& name)
{
    d->name = name;
}

GraphAddress LibraryItem::address() const
{
    return GraphAddress(d->id, GraphAddress::LibraryItemType);
}

void LibraryItem::addEventListener(IEventListener* listener, const QByteArray& key)
{
    d->events.addListener(listener, key);
}

void LibraryItem::removeEventListener(IEventListener* listener)
{
    d->events.removeListener(listener);
}

void LibraryItem::dispatchEvent(int code, void* a, void* b)
{
    d->events.dispatch(code, this, a, b);
}

void LibraryItem::edit()
{
    dispatchEvent(EditRequested, nullptr, nullptr);
}

} // namespace krel
