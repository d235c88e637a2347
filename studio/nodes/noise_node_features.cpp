/*
 * Gives a node a shared block of noise parameters and carries their values into a NoiseGenerator.
 * Each parameter's id is a base plus a fixed offset, so the node has to pass the same base to
 * every function here. init() adds the parameters, parameterData() answers for their names and
 * units, and initGenerator() copies cached values to the generator, converting units on the way.
 * readData() brings the scale of older records up to the present unit. No state is kept between
 * calls.
 */
#include "studio/nodes/noise_node_features.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/noise/noise_generator.h"

#include <QVersionNumber>

namespace krel {

namespace {

// Records written before this application version hold the noise scale as a factor, later ones as
// a percentage; readData() converts the former.
const QVersionNumber PercentScaleVersion(1, 2, 15);

// Offsets 0 to 10 and 12 are named by these keys.
const char* noiseKey(unsigned int offset)
{
    switch (offset) {
    case NoiseNodeFeatures::Amount: return "krel.plugin.node.noise_deformer.amount";
    case NoiseNodeFeatures::Frequency: return "krel.plugin.node.noise_deformer.frequency";
    case NoiseNodeFeatures::Octaves: return "krel.plugin.node.noise_deformer.octaves";
    case NoiseNodeFeatures::Lacunarity: return "krel.plugin.node.noise_deformer.lacunarity";
    case NoiseNodeFeatures::Gain: return "krel.plugin.node.noise_deformer.gain";
    case NoiseNodeFeatures::Seed: return "krel.plugin.node.noise_deformer.seed";
    case NoiseNodeFeatures::Mode: return "krel.plugin.node.noise_deformer.mode";
    case NoiseNodeFeatures::Interpolation: return "krel.plugin.node.noise_deformer.interp";
    case NoiseNodeFeatures::FractalType: return "krel.plugin.node.noise_deformer.fractal_type";
    case NoiseNodeFeatures::CellularFunction: return "krel.plugin.node.noise_deformer.cell_func";
    case NoiseNodeFeatures::CellularReturn: return "krel.plugin.node.noise_deformer.cell_return";
    case NoiseNodeFeatures::Offset: return "krel.plugin.node.noise_deformer.offset";
    // Scale, Minimum and Maximum have no key here; parameterData() names them before it would ask
    // for one.
    default: return nullptr;
    }
}

OptionParameter* option(unsigned int id, const QByteArray& labels, const QStringList& fallback, int index,
                        unsigned int dirty)
{
    // The index, not the label, is what initGenerator() uses, so translated labels must keep the
    // order of the fallback list.
    return new OptionParameter(id, translatedOptions(labels, fallback), index, dirty, 1, DataOption);
}

} // namespace

void NoiseNodeFeatures::init(const unsigned int& base, Node* node)
{
    if (!node)
        return;
    node->addParameter(new IntegerParameter(base + Seed, QVariant(1), 0x82, 1, DataInteger));
    // Three octaves by default, within 0 to 7. Zero is allowed and reaches the generator
    // unchanged.
    node->addParameter(IntegerParameter::createBounded(base + Octaves, QVariant(3), 0, 7, 0x82));
    // The position in this list is cast straight to NoiseGenerator::NoiseType, so the order is
    // fixed by that enum. The lists for interpolation, fractal type and cellular function below
    // are bound to their enums in the same way.
    node->addParameter(option(base + Mode, "krel.plugin.node.noise_deformer.modes",
                              {QStringLiteral("Value"), QStringLiteral("Value Fractal"), QStringLiteral("Perlin"),
                               QStringLiteral("Perlin Fractal"), QStringLiteral("Simplex"),
                               QStringLiteral("Simplex Fractal"), QStringLiteral("Cellular"),
                               QStringLiteral("White Noise"), QStringLiteral("Cubic"),
                               QStringLiteral("Cubic Fractal")},
                              0, 0x40082));
    node->addParameter(option(base + Interpolation, "krel.plugin.node.noise_deformer.interps",
                              {QStringLiteral("Linear"), QStringLiteral("Hermite"), QStringLiteral("Quintic")}, 1,
                              0x82));
    node->addParameter(option(base + FractalType, "krel.plugin.node.noise_deformer.fractal_types",
                              {QStringLiteral("FBM"), QStringLiteral("Billow"), QStringLiteral("Rigid Multi")}, 0,
                              0x82));
    node->addParameter(option(base + CellularFunction, "krel.plugin.node.noise_deformer.cell_funcs",
                              {QStringLiteral("Euclidean"), QStringLiteral("Manhattan"), QStringLiteral("Natural")},
                              0, 0x82));
    node->addParameter(option(base + CellularReturn, "krel.plugin.node.noise_deformer.cell_returns",
                              {QStringLiteral("Cell Value"), QStringLiteral("Distance"), QStringLiteral("Distance 2"),
                               QStringLiteral("Distance 2 Add"), QStringLiteral("Distance 2 Sub"),
                               QStringLiteral("Distance 2 Mul"), QStringLiteral("Distance 2 Div")},
                              0, 0x82));
    node->addParameter(new DoubleParameter(base + Amount, QVariant(1.0), 0x82, 1, DataDecimal));
    // Kept in ten-thousandths: initGenerator() divides by 10000, so the default of 200 gives a
    // frequency of 0.02, and the range of 1 to 10000 gives 0.0001 to 1.
    node->addParameter(DoubleParameter::createBounded(base + Frequency, QVariant(200), 1.0, 10000.0, 0x82));
    node->addParameter(DoubleParameter::createBounded(base + Gain, QVariant(0.5), 0.0, 2.0, 0x82));
    node->addParameter(DoubleParameter::createBounded(base + Lacunarity, QVariant(2.0), 0.0, 10.0, 0x82));
    node->addParameter(new PointDParameter(base + Offset, point_d(0, 0), 0x82));
    // A percentage for each axis; 100 leaves the generator with a scale factor of 1.
    node->addParameter(new PointDParameter(base + Scale, point_d(100, 100), 0x82));
    node->addParameter(new DoubleParameter(base + Minimum, QVariant(-1.0), 0x82, 1, DataDecimal));
    node->addParameter(new DoubleParameter(base + Maximum, QVariant(1.0), 0x82, 1, DataDecimal));
}

QVariant NoiseNodeFeatures::parameterData(const unsigned int& base, const unsigned int& id,
                                          Parameter::ParameterRole role, bool* handled)
{
    bool done = false;
    QVariant answer;
    // Unsigned, so an id below the base wraps round to a huge number; the test of id against base
    // on the next line rules that out. With base 20, id 23 gives offset 3, and id 18 is not ours.
    const unsigned int offset = id - base;
    const bool ours = id >= base && offset < Count;
    // Only scale and offset have units of their own. For the other parameters handled stays false
    // and the answer is an invalid QVariant, which tells the node to look elsewhere, for instance
    // in its base class.
    if (ours && role == Parameter::UnitMaskRole) {
        if (offset == Scale) {
            answer = 3072;
            done = true;
        } else if (offset == Offset) {
            answer = 255;
            done = true;
        }
    } else if (ours && role == Parameter::NameRole) {
        // Every offset in the block gets a name, so this role counts as handled before the name is
        // chosen.
        done = true;
        if (offset == Scale)
            answer = translate(4);
        else if (offset == Minimum)
            answer = QStringLiteral("Minimum");
        else if (offset == Maximum)
            answer = QStringLiteral("Maximum");
        else
            answer = translateString(noiseKey(offset));
    }
    // The flag is optional. A caller that passes null has just the validity of the answer to go
    // by.
    if (handled)
        *handled = done;
    return answer;
}

void NoiseNodeFeatures::initGenerator(const unsigned int& base, NodeCache* cache, NoiseGenerator* generator)
{
    if (!cache || !generator)
        return;
    generator->setSeed(cache->integerValue(base + Seed));
    // The option indices are cast without a range check, so they rely on the lists in init()
    // matching the generator's enums.
    generator->setNoiseType(NoiseGenerator::NoiseType(cache->integerValue(base + Mode)));
    generator->setInterpolation(NoiseGenerator::Interpolation(cache->integerValue(base + Interpolation)));
    generator->setFractalType(NoiseGenerator::FractalType(cache->integerValue(base + FractalType)));
    generator->setCellularFunction(
        NoiseGenerator::CellularDistanceFunction(cache->integerValue(base + CellularFunction)));
    // The value 1 leaves the generator's own return type in place.
    const int cellularReturn = cache->integerValue(base + CellularReturn);
    if (cellularReturn != 1)
        generator->setCellularReturn(NoiseGenerator::CellularReturnType(cellularReturn));
    generator->setFractalGain(float(cache->doubleValue(base + Gain)));
    generator->setFractalLacunarity(float(cache->doubleValue(base + Lacunarity)));
    generator->setFractalOctaves(cache->integerValue(base + Octaves));
    // Undoes the ten-thousandths of the parameter: 200 becomes 0.02.
    generator->setFrequency(float(cache->doubleValue(base + Frequency)) / 10000.0f);
    generator->setBounds(cache->doubleValue(base + Minimum), cache->doubleValue(base + Maximum));
    generator->setAmount(cache->doubleValue(base + Amount));
    const point_d scale = cache->pointValue(base + Scale);
    // Percentage to factor on each axis: (150, 50) becomes (1.5, 0.5). The offset below is passed
    // on as it is.
    generator->setScale(point_d(scale.x / 100.0, scale.y / 100.0));
    generator->setOffset(cache->pointValue(base + Offset));
}

void NoiseNodeFeatures::readData(const unsigned int& base, Node* node, const Node::ReadInfo& info)
{
    // Records from the changeover version onward already hold percentages; converting those too
    // would make 100 into 10000.
    if (!node || info.applicationVersion >= PercentScaleVersion)
        return;
    // Reads the value back from the node, so the node's parameters must have been loaded before
    // this call. It must also run once per record, since the result is written over its own
    // source.
    const point_d factor = variantAs(node->parameterValue(base + Scale), point_d(0, 0));
    // A stored factor of (1.5, 0.5) becomes (150, 50), which initGenerator() turns back into the
    // same factor, so old noise keeps its scale.
    node->setParameterValue(base + Scale, QVariant::fromValue(point_d(factor.x * 100.0, factor.y * 100.0)));
}

} // namespace krel
