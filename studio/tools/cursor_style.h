#pragma once
// Which artwork variant a tool's or a viewport layer's `cursor` returns.

namespace krel {

enum CursorStyle : int {
    DarkCursorStyle = 0,
    LightCursorStyle = 1,
};

} // namespace krel
