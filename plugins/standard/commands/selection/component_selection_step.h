#pragma once
// One step of growing or shrinking the component selection, shared by the
// grow and shrink commands.
//
// GUI thread only.

namespace krel {
struct CommandContext;
} // namespace krel

namespace krel::standard {

// Rebuilds the point or span selection of the selected vector nodes one
// span wider (`grow`) or narrower, from the stored masks and the graphics
// their caches hold now; in any other selection mode the selection stays
// as it is. Always 2.
int stepComponentSelection(const CommandContext& context, bool grow);

} // namespace krel::standard
