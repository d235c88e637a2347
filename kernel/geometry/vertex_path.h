#pragma once
// The vertex path that stroke outlines are written into: AGG's path storage
// (blocks of 256 vertices of doubles), under the kernel's names.
//
// Commands used by the strokers: 1 move-to, 2 line-to, 4 cubic control
// vertex (two of them, then the end vertex as a line-to), and 0x6F, the end
// of a closed polygon with the clockwise flag, after each contour.

#include <agg_path_storage.h>

namespace krel {

template <class VertexContainer>
using path_base = agg::path_base<VertexContainer>;
template <class T, unsigned BlockShift = 8, unsigned BlockPool = 256>
using vertex_block_storage = agg::vertex_block_storage<T, BlockShift, BlockPool>;

using VertexPath = path_base<vertex_block_storage<double, 8u, 256u>>;

} // namespace krel
