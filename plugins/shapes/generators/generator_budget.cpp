/*
 * Reads raw counts as 64-bit integers first, so that narrowing them to 16 or 32 bits follows the
 * rules set here, and tests a point total against the shared limit.
 */
#include "plugins/shapes/generators/generator_budget.h"

#include "studio/core/logging.h"

#include <algorithm>
#include <limits>

namespace krel::shapes {

std::uint16_t generatorCount16(const QVariant& value)
{
    const qlonglong count = value.toLongLong();
    return std::uint16_t(std::clamp<qlonglong>(count, 0, std::numeric_limits<std::uint16_t>::max()));
}

std::uint32_t generatorCount32(const QVariant& value)
{
    // A count of -1 comes out as 4294967295, the same as one too large for 32 bits.
    const qlonglong count = value.toLongLong();
    // A negative count read as unsigned is huge, which the budget refuses.
    if (count < 0)
        return std::uint32_t(std::int32_t(std::max<qlonglong>(count, std::numeric_limits<std::int32_t>::min())));
    return std::uint32_t(std::min<qlonglong>(count, std::numeric_limits<std::uint32_t>::max()));
}

bool withinGeneratorBudget(std::uint64_t points, const QByteArray& typeId)
{
    // A total equal to the limit still passes.
    if (points <= GeneratorPointBudget)
        return true;
    qCWarning(lcNodes).noquote() << "Generator output exceeds the point budget:" << QString::fromLatin1(typeId);
    return false;
}

} // namespace krel::shapes
