#pragma once
// The shared part of the numeric kinds: one minimum and maximum for every
// channel, a display unit, and their place in copies and records (minimum,
// maximum, then the unit as qint32, after the base record). T is the
// bounds' type as stored: double for decimals, qint32 for whole numbers.

#include "kernel/geometry/packed_reads.h"
#include "kernel/geometry/packed_writes.h"
#include "studio/parameters/parameter.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/unit_manager.h"

#include <QDataStream>

#include <limits>
#include <type_traits>

namespace krel {

template <typename T>
class NumericParameter : public Parameter
{
public:
    static constexpr T Lowest = std::numeric_limits<T>::lowest();
    static constexpr T Highest = std::numeric_limits<T>::max();

    T minimum() const { return m_minimum; }
    T maximum() const { return m_maximum; }
    // A bound set beyond the other drags the other along; the current value
    // is then applied again (through the model when there is one).
    void setMinimum(T minimum)
    {
        m_minimum = minimum;
        if (m_maximum < minimum)
            m_maximum = minimum;
        reapplyValue();
    }
    void setMaximum(T maximum)
    {
        m_maximum = maximum;
        if (m_minimum > maximum)
            m_minimum = maximum;
        reapplyValue();
    }
    void resetMinimum() { m_minimum = Lowest; }
    void resetMaximum() { m_maximum = Highest; }
    Unit unit() const { return m_unit; }

    int channelKind() const override { return 2; }
    // One channel: the value itself, as a double either way.
    double channelValue(unsigned int channel) const override
    {
        Q_UNUSED(channel)
        return value().toDouble();
    }
    QVariant valuesToVariant(const QList<double>& values) const override
    {
        if (values.isEmpty())
            return QVariant();
        return QVariant(values.first());
    }

    void copyFrom(Parameter& other) override
    {
        Parameter::copyFrom(other);
        if (auto* o = dynamic_cast<NumericParameter<T>*>(&other)) {
            m_minimum = o->m_minimum;
            m_maximum = o->m_maximum;
            m_unit = o->m_unit;
        }
    }

    // Bounds and unit change only when the whole record was read.
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override
    {
        static_assert(std::is_same<T, double>::value || std::is_same<T, qint32>::value,
                      "the limits are read as the stream writes them");
        Parameter::readFromStream(stream, version);
        T minimum = Lowest;
        T maximum = Highest;
        qint32 unit = 0;
        PackedReads(stream, 2 * int(sizeof(T)) + 4) >> minimum >> maximum >> unit;
        if (stream.status() != QDataStream::Ok)
            return;
        m_minimum = minimum;
        m_maximum = maximum;
        m_unit = Unit(unit);
    }

    void writeToStream(QDataStream& stream) override
    {
        Parameter::writeToStream(stream);
        PackedWrites out(stream);
        out << m_minimum << m_maximum << qint32(m_unit);
    }

protected:
    template <typename... Args>
    explicit NumericParameter(Args&&... args) : Parameter(std::forward<Args>(args)...)
    {
    }

    void storeUnit(Unit unit) { m_unit = unit; }

    // Applies the current value again after a change of bounds.
    void reapplyValue()
    {
        const QVariant current = value();
        if (AbstractParameterModel* m = model())
            m->setParameterValue(id(), current);
        else
            setValue(current);
    }

    T m_minimum = Lowest;
    T m_maximum = Highest;

private:
    Unit m_unit = NoUnit;
};

// The bounded constructors of a numeric kind: the kind's record
// constructor with one channel of `Type`, then the bounds that are given,
// minimum first. The caller owns the parameter returned.
template <class Kind, typename T, DataType Type>
class BoundedConstructors
{
public:
    static Kind* createBounded(const unsigned int& id, const QVariant& value, T minimum, T maximum,
                               unsigned int dirty)
    {
        return make(id, value, dirty, &minimum, &maximum);
    }
    static Kind* createBoundedMin(const unsigned int& id, const QVariant& value, T minimum, unsigned int dirty)
    {
        return make(id, value, dirty, &minimum, nullptr);
    }
    static Kind* createBoundedMax(const unsigned int& id, const QVariant& value, T maximum, unsigned int dirty)
    {
        return make(id, value, dirty, nullptr, &maximum);
    }

private:
    static Kind* make(const unsigned int& id, const QVariant& value, unsigned int dirty, const T* minimum,
                      const T* maximum)
    {
        auto* made = new Kind(id, value, dirty, 1, Type);
        if (minimum)
            made->setMinimum(*minimum);
        if (maximum)
            made->setMaximum(*maximum);
        return made;
    }
};

} // namespace krel
