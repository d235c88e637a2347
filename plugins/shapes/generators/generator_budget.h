#pragma once
// How many points a generator may make, and how its subdivision counts are
// read. Counts reach a node from files and connections unchecked, so a
// generator first works out how many points its shape would have and draws
// nothing when that is past the budget, instead of exhausting memory.

#include <QByteArray>
#include <QVariant>

#include <cstdint>

namespace krel::shapes {

// The most points one generator output may hold.
constexpr std::uint64_t GeneratorPointBudget = 16777216;

// A count as the builder's 16-bit count: above 65535 it is 65535, below 0
// it is 0 (never wrapped).
std::uint16_t generatorCount16(const QVariant& value);
// A count as an unsigned 32-bit value, as the ellipse and torus read it.
std::uint32_t generatorCount32(const QVariant& value);

// True when `points` fits the budget; otherwise logs the node's type id and
// answers false, and the node outputs its empty graphic.
bool withinGeneratorBudget(std::uint64_t points, const QByteArray& typeId);

} // namespace krel::shapes
