#include "kernel/geometry/read_strings.h"

#include <QHash>

namespace krel {

namespace {

// Long enough for every name and label a kind gives; longer strings (text
// a person typed) are rarely repeated and are not worth keeping.
constexpr int LongestShared = 128;
constexpr int TableSize = 1024;
constexpr int ListTableSize = 256;

// The equal value kept in `table`, or `read` itself, kept for the next one
// (the table starts afresh when it holds `size` values).
template <typename Value>
Value sharedFrom(QHash<Value, Value>& table, const Value& read, int size)
{
    const auto found = table.constFind(read);
    if (found != table.constEnd())
        return found.value();
    if (table.size() >= size)
        table.clear();
    table.insert(read, read);
    return read;
}

} // namespace

QString sharedReadString(const QString& read)
{
    if (read.isEmpty() || read.size() > LongestShared)
        return read;
    thread_local QHash<QString, QString> table;
    return sharedFrom(table, read, TableSize);
}

QStringList sharedReadStringList(const QStringList& read)
{
    if (read.isEmpty())
        return read;
    thread_local QHash<QStringList, QStringList> table;
    const auto found = table.constFind(read);
    if (found != table.constEnd())
        return found.value();
    QStringList shared;
    shared.reserve(read.size());
    for (const QString& label : read)
        shared.append(sharedReadString(label));
    if (table.size() >= ListTableSize)
        table.clear();
    table.insert(shared, shared);
    return shared;
}

QVector<QByteArray> sharedReadNameList(const QVector<QByteArray>& read)
{
    if (read.isEmpty())
        return read;
    thread_local QHash<QVector<QByteArray>, QVector<QByteArray>> table;
    return sharedFrom(table, read, ListTableSize);
}

} // namespace krel
