#pragma once
// The fifteen noise parameters shared by the noise node kinds, placed
// from a base id the kind chooses: adding them, laying them out, naming
// them, configuring a noise generator from a cache and converting values
// of older files.

#include "studio/graph/node.h"
#include "studio/parameters/parameter.h"

#include <QVariant>

namespace krel {

class NodeCache;
class NoiseGenerator;
class ParameterLayout;

class NoiseNodeFeatures
{
public:
    // Offsets from the base id.
    enum : unsigned int {
        Amount = 0,
        Frequency = 1,
        Octaves = 2,
        Lacunarity = 3,
        Gain = 4,
        Seed = 5,
        Mode = 6,
        Interpolation = 7,
        FractalType = 8,
        CellularFunction = 9,
        CellularReturn = 10,
        Scale = 11,
        Offset = 12,
        Minimum = 13,
        Maximum = 14,
        Count = 15,
    };

    static void init(const unsigned int& base, Node* node);
    // One "Noise" group; the fractal and cellular rows only for the modes
    // that use them.
    static void layoutParameters(const unsigned int& base, NodeCache* cache, ParameterLayout* layout);
    // Names and unit kinds of the fifteen ids; `handled` is false for
    // everything else, which the caller answers itself.
    static QVariant parameterData(const unsigned int& base, const unsigned int& id, Parameter::ParameterRole role,
                                  bool* handled);
    static void initGenerator(const unsigned int& base, NodeCache* cache, NoiseGenerator* generator);
    // Files before 1.2.15 stored the scale as a factor; it is percent now.
    static void readData(const unsigned int& base, Node* node, const Node::ReadInfo& info);
};

} // namespace krel
