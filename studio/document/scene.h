#pragma once
// A graph whose layers form a tree and draw one picture. Its two concrete
// kinds differ in what they make of their layers: a raster scene composites
// them, a graphic scene collects them into one vector graphic.
//
// Scaffolding: only the construction exists; the layer tree, channels,
// bounds, records and evaluation come with scenes proper.

#include "studio/graph/graph.h"

namespace krel {

class Scene : public Graph
{
public:
    static const QByteArray TypeName;

    // Adds the scene bit to the given attributes.
    Scene(const QByteArray& type, int attributes);

    // Turns the layers' results into the scene's result after the children
    // were evaluated.
    virtual void processLayers() = 0;
};

} // namespace krel
