#pragma once
// Process-wide counts of the edits that can upset a graph's dependency
// order behind its back: links made between ports, and sort indices written
// onto nodes. A graph notes both when it knows its member list is in order,
// and trusts that order again only while neither has moved except through
// its own edits.

#include <QtGlobal>

namespace krel {

quint64 portLinksMade();
quint64 nodeSortIndexWrites();
// Counts a write of sort indices made without Node::setSortIndex.
void noteNodeSortIndexWrite();
// Nodes put into or taken out of any graph, bolts into or out of any
// layer, and ids of members changed. What was found by id through the
// graphs stays found, and what was not stays missing, while this has not
// moved.
quint64 graphMembersChanged();
void noteGraphMembersChanged();

} // namespace krel
