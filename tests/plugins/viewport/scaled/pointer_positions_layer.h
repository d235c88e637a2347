#pragma once
// A recording layer that also keeps the scene position of every press,
// move and release it is given: the canvas tests at each screen density
// check that the pointer reaches the layers in the view transform's units.

#include "studio/viewport/viewport_test_support.h"

#include <vector>

namespace krel::test {

class PointerPositionsLayer : public RecordingLayer
{
public:
    using RecordingLayer::RecordingLayer;
    int mousePressEvent(ViewportMouseEvent* event) override
    {
        presses.push_back(event->scenePosition());
        return RecordingLayer::mousePressEvent(event);
    }
    int mouseMoveEvent(ViewportMouseEvent* event) override
    {
        moves.push_back(event->scenePosition());
        return RecordingLayer::mouseMoveEvent(event);
    }
    int mouseReleaseEvent(ViewportMouseEvent* event) override
    {
        releases.push_back(event->scenePosition());
        return RecordingLayer::mouseReleaseEvent(event);
    }
    std::vector<point_d> presses, moves, releases;
};

} // namespace krel::test
