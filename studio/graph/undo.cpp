/*
 * Keeps what undo records have in common (a name, a type and a selection) and moves records
 * through a stream inside an envelope. Writing puts the type first, then whatever body the record
 * writes. Reading takes the type, has the installed factory make an empty record of it and lets
 * that record read its own body, so the factory must be in place before anything is read.
 */
#include "studio/graph/undo.h"

namespace krel {

namespace {

Undo::Factory& undoFactory()
{
    static Undo::Factory factory;
    return factory;
}

} // namespace

struct Undo::Impl {
    QString name;
    UndoType type = CreateNode;
    SelectionSet selection;
};

Undo::Undo(const QString& name, UndoType type) : d(std::make_unique<Impl>())
{
    d->name = name;
    d->type = type;
}

Undo::~Undo() = default;

QString Undo::name() const { return d->name; }
void Undo::setName(const QString& name) { d->name = name; }
Undo::UndoType Undo::type() const { return d->type; }
void Undo::setType(UndoType type) { d->type = type; }
SelectionSet Undo::selection() const { return d->selection; }
void Undo::setSelection(const SelectionSet& selection) { d->selection = selection; }

void Undo::endCapture() {}

void Undo::prepareUndo() {}

// A plain record counts as a change, so a group's endCapture() keeps it unless the subclass says
// otherwise.
bool Undo::isEmpty() const
{
    return false;
}

int Undo::memoryUsage() const
{
    // A rough figure: the name's length in characters, not bytes, plus 32, so a ten-character name
    // gives 42.
    return d->name.size() + 32;
}

void Undo::readFromStream(QDataStream& stream)
{
    // The type is already consumed by the envelope reader, and the selection does not travel in
    // the stream.
    stream >> d->name;
}

void Undo::writeToStream(QDataStream& stream)
{
    stream << d->name;
}

void Undo::installFactory(Factory factory)
{
    undoFactory() = std::move(factory);
}

Undo* Undo::create(UndoType type)
{
    return undoFactory() ? undoFactory()(type) : nullptr;
}

QDataStream& operator<<(QDataStream& stream, Undo* undo)
{
    if (!undo)
        return stream;
    stream << qint32(undo->type());
    undo->writeToStream(stream);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, Undo*& undo)
{
    // Null from the start, so the early returns below leave the caller no stale pointer.
    undo = nullptr;
    qint32 type = 0;
    stream >> type;
    if (stream.status() != QDataStream::Ok)
        return stream;
    Undo* record = Undo::create(Undo::UndoType(type));
    if (!record) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    record->readFromStream(stream);
    if (stream.status() != QDataStream::Ok) {
        delete record;
        return stream;
    }
    undo = record;
    return stream;
}

} // namespace krel
