#pragma once
// The sort indices an edit writes to one graph's members, each with the
// index it held before, so that the edit's undo can write back just those
// instead of every member's. A step that deletes one layer of thousands
// renumbers the few members behind it; giving the others their indices
// back one by one would cost the whole list.
//
// One journal at a time, kept on the thread that opened it: the writes
// of other threads (documents read in the background) are never noted,
// and since every write is counted process-wide, a journal can tell
// whether it saw all of them (complete()).

#include <QPair>
#include <QVector>
#include <QtGlobal>

namespace krel {

class Graph;
class Node;

struct SortIndexJournal
{
    const Graph* graph = nullptr;
    // Oldest first: each write's node and its index before the write.
    QVector<QPair<Node*, int>> entries;
    // The process-wide count of sort index writes when the journal opened,
    // and the writes it counted since (of any graph's nodes).
    quint64 writesAtOpen = 0;
    quint64 counted = 0;
    // Whether every sort index write since the journal opened went
    // through it.
    bool complete() const;
};

// Opens the journal on this thread for the graph's members; a journal
// already open is closed first. Null closes.
void openSortIndexJournal(SortIndexJournal* journal, const Graph* graph);
void closeSortIndexJournal();

// While it lives the journal is open.
class SortIndexJournalScope
{
public:
    SortIndexJournalScope(SortIndexJournal* journal, const Graph* graph) { openSortIndexJournal(journal, graph); }
    ~SortIndexJournalScope() { closeSortIndexJournal(); }
    SortIndexJournalScope(const SortIndexJournalScope&) = delete;
    SortIndexJournalScope& operator=(const SortIndexJournalScope&) = delete;
};

} // namespace krel
