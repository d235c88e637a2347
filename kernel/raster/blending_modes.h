#pragma once
// A blending mode is a QPainter composition mode number; layers store it and
// it reaches the painter unchanged. 24 and above are Qt's raster operations.
// Unscoped on purpose: the compositing functions take the mode as the number
// the painter gets; code that compares a mode names it (BlendingModes::Source).

#include <QtGlobal>

namespace krel {

enum BlendingModes : qint32 {
    SourceOver = 0,
    DestinationOver = 1,
    Clear = 2,
    Source = 3,
    Destination = 4,
    SourceIn = 5,
    DestinationIn = 6,
    SourceOut = 7,
    DestinationOut = 8,
    SourceAtop = 9,
    DestinationAtop = 10,
    Xor = 11,
    Plus = 12,
    Multiply = 13,
    Screen = 14,
    Overlay = 15,
    Darken = 16,
    Lighten = 17,
    ColorDodge = 18,
    ColorBurn = 19,
    HardLight = 20,
    SoftLight = 21,
    Difference = 22,
    Exclusion = 23,
};

} // namespace krel
