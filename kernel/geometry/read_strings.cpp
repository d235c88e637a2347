#include "kernel/geometry/read_strings.h"

#include <QHash>

namespace krel {

namespace {

// Long enough for every name and label a kind gives; longer strings (text
// a person typed) are rarely repeated and are not worth keeping.
constexpr int LongestShared = 128;
constexpr int TableSize = 1024;
constexpr int ListTableSize = 256;

} // namespace

QString sharedReadString(const QString& read)
{
    if (read.isEmpty() || read.size() > LongestShared)
        return read;
    thread_local QHash<QString, QString> table;
    const auto found = table.constFind(read);
    if (found != table.constEnd())
        return found.value();
    if (table.size() >= TableSize)
        table.clear();
    table.insert(read, read);
    return read;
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
    const auto found = table.constFind(read);
    if (found != table.constEnd())
        return found.value();
    if (table.size() >= ListTableSize)
        table.clear();
    table.insert(read, read);
    return read;
}

} // namespace krel
