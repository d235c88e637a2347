#pragma once
// The stack of undo records of one top graph.
//
// Scaffolding: every graph owns one and counts it in its memory estimate;
// the records, the index and the events come with the undo services.

namespace krel {

class UndoStack
{
public:
    UndoStack() = default;
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;

    // Estimate of the bytes held by the records.
    int memoryUsage() const { return 0; }
};

} // namespace krel
