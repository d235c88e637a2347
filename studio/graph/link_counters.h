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

} // namespace krel
