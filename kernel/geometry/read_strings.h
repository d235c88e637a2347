#pragma once
// Names, labels and type names read from records, shared between the nodes that read
// the same ones. A project holds the same few port names and option lists
// in every layer; a node built in the program shares them (they come from
// one literal or one translation), but each one read from a file would
// otherwise keep a buffer of its own. Qt's strings are shared until one is
// changed, so a shared one changed in one node stays as it was in the
// others.
//
// Each thread keeps its own table of what it read lately; the table is
// bounded (it starts afresh when full) and takes short strings only.
//
// Any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace krel {

// An equal string read before on this thread, or `read` itself (kept for
// the next one).
QString sharedReadString(const QString& read);
// The same for a list of labels: an equal list read before shares the
// whole list; otherwise each label is shared on its own.
QStringList sharedReadStringList(const QStringList& read);
// The same for a list of type names.
QVector<QByteArray> sharedReadNameList(const QVector<QByteArray>& read);

} // namespace krel
