/*
 * Keeps four margins as channels in the order left, top, right, bottom and clamps each side
 * between its own minimum and maximum. `variantToValues` and `valuesToVariant` translate between a
 * margin and the channel list, and records write the sides in the same order. The limit setters
 * convert from the parameter's unit to pixels, store the result and then have the value applied
 * again, while `processValue` clamps against what is stored.
 */
#include "studio/parameters/margin_d_parameter.h"

#include "kernel/geometry/packed_writes.h"

#include "studio/parameters/variant_value.h"

namespace krel {

// The defaults allow 0 to 100 pixels on each side whatever the parameter's unit, because they do
// not pass through `toPixels` as limits given to the setters do.
struct MarginDParameter::Limits
{
    margin_d minimum {0.0, 0.0, 0.0, 0.0};
    margin_d maximum {100.0, 100.0, 100.0, 100.0};
};

namespace {

// The minimum test comes first: with a minimum above its maximum, values
// below the minimum take the minimum and all others the maximum.
double limited(double v, double minimum, double maximum)
{
    // With limits 0 and 100, -5 gives 0, 130 gives 100 and 40 stays. NaN fails both comparisons
    // and comes back unchanged.
    if (v < minimum)
        return minimum;
    if (v > maximum)
        return maximum;
    return v;
}

} // namespace

const QByteArray MarginDParameter::TypeName = QByteArrayLiteral("krel.core.parameter.margin_d");

MarginDParameter::MarginDParameter() : DoubleParameter(DataMargin, 4), m_limits(new Limits) {}

MarginDParameter::MarginDParameter(const unsigned int& id, const margin_d& value, unsigned int dirty)
    : DoubleParameter(id, QVariant::fromValue(value), dirty, 4, DataMargin), m_limits(new Limits)
{
}

MarginDParameter::~MarginDParameter() = default;

int MarginDParameter::channelKind() const
{
    return 3;
}

QVariant MarginDParameter::shiftValue(const QVariant& value, const point_d& delta, int part)
{
    // Opposite sides move by the same signed amount: with delta.x 5, left 10 and right 20 become
    // 15 and 25. The per-side limits are not applied to the result.
    margin_d m = variantAs(value, margin_d());
    if (part == 0) {
        m.left += delta.x;
        m.right += delta.x;
    } else {
        m.top += delta.y;
        m.bottom += delta.y;
    }
    return QVariant::fromValue(m);
}

QVariant MarginDParameter::processValue(const QVariant& value) const
{
    const margin_d m = variantAs(value, margin_d());
    const margin_d& lo = m_limits->minimum;
    const margin_d& hi = m_limits->maximum;
    return QVariant::fromValue(margin_d(limited(m.left, lo.left, hi.left), limited(m.top, lo.top, hi.top),
                                        limited(m.right, lo.right, hi.right),
                                        limited(m.bottom, lo.bottom, hi.bottom)));
}

double MarginDParameter::channelValue(unsigned int channel) const
{
    // A channel number above 3 answers with the left margin instead of reading past the end of the
    // list.
    const QList<double> v = variantToValues(value());
    return channel < 4 ? v[int(channel)] : v[0];
}

QVariant MarginDParameter::valuesToVariant(const QList<double>& values) const
{
    // `QList::value` gives 0.0 for a missing index, so a short list leaves its remaining sides at
    // zero, and entries past the fourth are ignored.
    return QVariant::fromValue(margin_d(values.value(0), values.value(1), values.value(2), values.value(3)));
}

QList<double> MarginDParameter::variantToValues(const QVariant& value) const
{
    const margin_d m = variantAs(value, margin_d());
    return {m.left, m.top, m.right, m.bottom};
}

unsigned int MarginDParameter::memoryUsage() const
{
    return DoubleParameter::memoryUsage() + 32;
}

unsigned int MarginDParameter::valueMemoryUsage(const QVariant& value) const
{
    Q_UNUSED(value)
    return 48;
}

// The limits are copied by content into this parameter's own `Limits`, so a later change on one
// parameter does not reach the other. A source of another kind leaves them as they were.
void MarginDParameter::copyFrom(Parameter& other)
{
    DoubleParameter::copyFrom(other);
    // The limits belong to the value: a cloned or undone node must not
    // lose them.
    if (auto* o = dynamic_cast<MarginDParameter*>(&other))
        *m_limits = *o->m_limits;
}

void MarginDParameter::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    DoubleParameter::readFromStream(stream, version);
    // Read into a local first, so a record cut short keeps the limits already held instead of
    // mixing old and new sides. The numbers are pixels, with the four minimum sides before the
    // four maximum sides, as `writeToStream` puts them.
    Limits limits;
    stream >> limits.minimum.left >> limits.minimum.top >> limits.minimum.right >> limits.minimum.bottom
        >> limits.maximum.left >> limits.maximum.top >> limits.maximum.right >> limits.maximum.bottom;
    if (stream.status() != QDataStream::Ok)
        return;
    *m_limits = limits;
}

void MarginDParameter::writeToStream(QDataStream& stream)
{
    DoubleParameter::writeToStream(stream);
    const margin_d& lo = m_limits->minimum;
    const margin_d& hi = m_limits->maximum;
    PackedWrites out(stream);
    out << lo.left << lo.top << lo.right << lo.bottom << hi.left << hi.top << hi.right << hi.bottom;
}

double MarginDParameter::toPixels(double v) const
{
    // Uses the unit in force at the moment of the call. With inches as the unit, 0.5 becomes 36
    // pixels.
    return UnitManager::convertValue(v, unit(), NoUnit, 72.0);
}

void MarginDParameter::setSide(margin_d& bound, double margin_d::*side, double v)
{
    // The member pointer picks the side, so the eight setters below share one sequence. The limit
    // must be stored before the value is applied again, or the old limit would still be in force.
    noteChange();
    bound.*side = toPixels(v);
    reapplyValue();
}

void MarginDParameter::setMinimumLeft(double v) { setSide(m_limits->minimum, &margin_d::left, v); }
void MarginDParameter::setMinimumTop(double v) { setSide(m_limits->minimum, &margin_d::top, v); }
void MarginDParameter::setMinimumRight(double v) { setSide(m_limits->minimum, &margin_d::right, v); }
void MarginDParameter::setMinimumBottom(double v) { setSide(m_limits->minimum, &margin_d::bottom, v); }
void MarginDParameter::setMaximumLeft(double v) { setSide(m_limits->maximum, &margin_d::left, v); }
void MarginDParameter::setMaximumTop(double v) { setSide(m_limits->maximum, &margin_d::top, v); }
void MarginDParameter::setMaximumRight(double v) { setSide(m_limits->maximum, &margin_d::right, v); }
void MarginDParameter::setMaximumBottom(double v) { setSide(m_limits->maximum, &margin_d::bottom, v); }

void MarginDParameter::setBound(margin_d& bound, const margin_d& value)
{
    noteChange();
    // All four sides are in place before the value is applied once; four single-side calls would
    // apply it four times, against half-updated bounds in between.
    bound = margin_d(toPixels(value.left), toPixels(value.top), toPixels(value.right), toPixels(value.bottom));
    reapplyValue();
}

void MarginDParameter::setMinimum(const margin_d& minimum) { setBound(m_limits->minimum, minimum); }
void MarginDParameter::setMaximum(const margin_d& maximum) { setBound(m_limits->maximum, maximum); }

// These getters return the stored pixels, not the parameter's unit, so passing a result back to
// the matching setter converts it a second time.
double MarginDParameter::minimumLeft() const { return m_limits->minimum.left; }
double MarginDParameter::minimumTop() const { return m_limits->minimum.top; }
double MarginDParameter::minimumRight() const { return m_limits->minimum.right; }
double MarginDParameter::minimumBottom() const { return m_limits->minimum.bottom; }
double MarginDParameter::maximumLeft() const { return m_limits->maximum.left; }
double MarginDParameter::maximumTop() const { return m_limits->maximum.top; }
double MarginDParameter::maximumRight() const { return m_limits->maximum.right; }
double MarginDParameter::maximumBottom() const { return m_limits->maximum.bottom; }

} // namespace krel
