/*
 * Holds the state common to the parameter kinds and supplies the default behaviour they override.
 * Setters such as setValue and setId call noteChange before they write, which passes the news to
 * the model if one is set. A record is a header (version, type, custom type) from operator<<, then
 * a body from the virtual writeToStream. On reading, operator>> lets the factory create the kind
 * named in the header, and that object reads its own body. A clone also comes from the factory but
 * is filled by copyFrom.
 */
#include "studio/parameters/parameter.h"
#include "studio/parameters/stored_variant.h"

#include "kernel/geometry/packed_reads.h"
#include "kernel/geometry/packed_writes.h"

#include "studio/core/logging.h"
#include "studio/core/program_version.h"
#include "studio/core/version_header.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/parameter_factory.h"

namespace krel {

namespace {

// No parameter kind has more channels than a transform (7); a record that
// claims far more is damaged, and tracks would allocate one curve each.
constexpr qint32 MaximumChannelCount = 64;

QVersionNumber applicationVersion()
{
    // Before the application object is initialised its version is still
    // unset; a record without one would be read as a very old record and
    // lose the fields newer kinds append.
    const QVersionNumber version = runningVersion();
    return version.isNull() ? programVersion() : version;
}

ParameterFactory* factory()
{
    return ParameterFactory::current();
}

} // namespace

const QByteArray Parameter::ParameterMime = QByteArrayLiteral("application/x-krelparameter");

struct Parameter::Impl
{
    QVariant value;
    // Not owned. The noteChange method calls through it, so it has to be cleared or replaced
    // before the model goes away.
    AbstractParameterModel* model = nullptr;
    unsigned int channelCount = 0;
    unsigned int type = 0;
    unsigned int dirty = 0x82;
    unsigned int id = 0;
    QByteArray customType;
    // Stops setValue and restoreNumberType only; copyFrom, readFromStream and storeValue replace
    // the value even when this is set.
    bool locked = false;
};

Parameter::Parameter() : d(new Impl) {}

Parameter::Parameter(const unsigned int& id, const QVariant& value, unsigned int dirty,
                     unsigned int channelCount, DataType type, const QByteArray& customType)
    : d(new Impl)
{
    d->id = id;
    d->value = value;
    d->dirty = dirty;
    d->channelCount = channelCount;
    d->type = unsigned(type);
    d->customType = customType;
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
Parameter::~Parameter() = default;

bool Parameter::setValue(const QVariant& value)
{
    // Before the test for an equal value: a kind may have changed state of
    // its own (a colour's format) on the way here.
    noteChange();
    // QVariant compares numbers by value across numeric types: with the int 3 stored, a double 3.0
    // counts as equal, so the int stays and the result is false.
    if (d->locked || value == d->value)
        return false;
    d->value = value;
    return true;
}

int Parameter::channelKind() const
{
    return 0;
}

QVariant Parameter::shiftValue(const QVariant& value, const point_d& delta, int part)
{
    Q_UNUSED(value)
    Q_UNUSED(delta)
    Q_UNUSED(part)
    return d->value;
}

QVariant Parameter::processValue(const QVariant& value) const
{
    return value;
}

double Parameter::channelValue(unsigned int channel) const
{
    if (channel > 1)
        return 0.0;
    bool ok = false;
    const double v = d->value.toDouble(&ok);
    return ok ? v : 0.0;
}

QVariant Parameter::valuesToVariant(const QList<double>& values) const
{
    if (values.isEmpty())
        return QVariant();
    return QVariant(values.first());
}

// The base has no channel values to give; a kind whose values split into channels overrides this
// together with valuesToVariant.
QList<double> Parameter::variantToValues(const QVariant& value) const
{
    Q_UNUSED(value)
    return {};
}

unsigned int Parameter::memoryUsage() const
{
    return 56 + 8 * unsigned(d->customType.size());
}

unsigned int Parameter::valueMemoryUsage(const QVariant& value) const
{
    Q_UNUSED(value)
    return 16;
}

QString Parameter::channelName(unsigned int channel) const
{
    static const char* const names[] = {"x", "y", "z"};
    // Letters serve only kinds with up to three channels. Channel 1 is "y" in a parameter with 2
    // channels but "1" in one with 7.
    if (d->channelCount <= 3 && channel <= 2)
        return QString::fromLatin1(names[channel]);
    return QString::number(channel);
}

// Takes over the id as well, so the copy answers to the same id as its source. The model and the
// custom type stay as they are in this object. An override calls this first and then copies its
// own fields if the other object is of its kind.
void Parameter::copyFrom(Parameter& other)
{
    noteChange();
    d->id = other.d->id;
    d->value = other.d->value;
    d->channelCount = other.d->channelCount;
    d->locked = other.d->locked;
    d->type = other.d->type;
    d->dirty = other.d->dirty;
}

void Parameter::activate() {}

void Parameter::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    noteChange();
    Q_UNUSED(version)
    qint32 type = 0;
    qint32 id = 0;
    QVariant value;
    qint32 channels = 0;
    bool locked = false;
    qint32 dirty = 0;
    // The number is the size in bytes of the fields that follow, here two qint32; below it is 9,
    // for a qint32, a one-byte bool and a qint32. It has to change together with the fields.
    PackedReads(stream, 2 * 4) >> type >> id;
    readStoredVariant(stream, value);
    PackedReads(stream, 4 + 1 + 4) >> channels >> locked >> dirty;
    // Everything is read into locals and stored only after both checks, so a failed read leaves
    // the old state whole. An override learns of the failure only from the stream status and has
    // to test it before storing its own fields.
    if (stream.status() != QDataStream::Ok)
        return;
    // Checked while still signed: 64 passes, 65 and -1 are refused. After the cast below, -1 would
    // be an enormous channel count.
    if (channels < 0 || channels > MaximumChannelCount) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    d->type = unsigned(type);
    d->id = unsigned(id);
    d->value = value;
    d->channelCount = unsigned(channels);
    d->locked = locked;
    d->dirty = unsigned(dirty);
}

void Parameter::writeToStream(QDataStream& stream)
{
    PackedWrites out(stream);
    // The body has no tags or lengths, so the order here must match readFromStream exactly. An id
    // above 2147483647 is written as a negative number and gets its old value back from the cast
    // on reading.
    out << qint32(d->type) << qint32(d->id);
    writeStoredVariant(out, d->value);
    out << qint32(d->channelCount) << d->locked << qint32(d->dirty);
}

QVariant Parameter::value() const
{
    return d->value;
}

namespace {

// Limits restoreNumberType to real number types, so that a bool or a text is never swapped in for
// a number.
bool isPlainNumber(const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

bool Parameter::restoreNumberType(const QVariant& captured)
{
    if (d->locked || captured.userType() == d->value.userType())
        return false;
    // With the double 3.0 stored, a captured int 3 passes and replaces it; a captured 4 is refused
    // because this method may change the type but not the amount.
    if (!isPlainNumber(captured) || !isPlainNumber(d->value) || captured != d->value)
        return false;
    d->value = captured;
    return true;
}

DataType Parameter::parameterType() const
{
    return DataType(d->type);
}

unsigned int Parameter::id() const
{
    return d->id;
}

void Parameter::setId(unsigned int id)
{
    noteChange();
    d->id = id;
}

unsigned int Parameter::dirty() const
{
    return d->dirty;
}

void Parameter::setDirty(unsigned int dirty)
{
    noteChange();
    d->dirty = dirty;
}

AbstractParameterModel* Parameter::model() const
{
    return d->model;
}

void Parameter::setModel(AbstractParameterModel* model)
{
    d->model = model;
}

QByteArray Parameter::customType() const
{
    return d->customType;
}

bool Parameter::isLocked() const
{
    return d->locked;
}

void Parameter::noteChange()
{
    if (d->model)
        d->model->noteStateChange();
}

void Parameter::setIsLocked(bool locked)
{
    noteChange();
    d->locked = locked;
}

unsigned int Parameter::channelCount() const
{
    return d->channelCount;
}

void Parameter::updateMetadata()
{
    if (d->model)
        d->model->dispatchEvent(ParameterMetadataChanged, this, nullptr);
}

// The model's address with this parameter's node at the end; without a model the node stands
// alone.
GraphAddress Parameter::address() const
{
    GraphAddress address = d->model ? d->model->address() : GraphAddress();
    address.append(GraphAddress::parameterNode(d->id));
    return address;
}

Parameter* Parameter::clone() const
{
    // A custom kind is found by its custom type, so both keys are needed. The copy has the
    // source's id but no model until someone sets one.
    Parameter* copy = factory()->createParameter(parameterType(), d->customType);
    if (copy)
        copy->copyFrom(const_cast<Parameter&>(*this));
    return copy;
}

// Does not call noteChange either, so the model hears nothing of a value stored this way.
void Parameter::storeValue(const QVariant& value)
{
    d->value = value;
}

double Parameter::displayScale() const
{
    if (!d->model)
        return 1.0;
    bool ok = false;
    const double scale = d->model->parameterData(d->id, DisplayScaleRole).toDouble(&ok);
    // A model that gives no answer, or one that is not a number, counts as a scale of 1.0.
    return ok ? scale : 1.0;
}

QDataStream& operator<<(QDataStream& stream, Parameter* parameter)
{
    if (!parameter) {
        stream.setStatus(QDataStream::WriteFailed);
        return stream;
    }
    {
        // The block ends this writer before writeToStream opens its own on the same stream.
        PackedWrites out(stream);
        writeVersionNumber(out, applicationVersion());
        out << qint32(parameter->parameterType()) << parameter->customType();
    }
    parameter->writeToStream(stream);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, Parameter*& parameter)
{
    // Cleared first, so that each early return below hands back null.
    parameter = nullptr;
    QVersionNumber version;
    qint32 type = 0;
    QByteArray customType;
    readVersionNumber(stream, version);
    stream >> type >> customType;
    if (stream.status() != QDataStream::Ok)
        return stream;
    Parameter* made = factory()->createParameter(DataType(type), customType);
    if (!made) {
        // The kind's own fields have no length, so nothing after this
        // record can be read either.
        qCWarning(lcParameters) << "Unknown parameter kind in stream:" << type << customType;
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    // Until it is handed over at the end, the new object belongs to this function, which is why
    // both failure paths below delete it.
    made->readFromStream(stream, version);
    if (stream.status() != QDataStream::Ok) {
        delete made;
        return stream;
    }
    // The body stores the type again. A body of another type would make
    // the parameter write itself back as a different kind, a record that
    // no longer reads.
    if (made->parameterType() != DataType(type)) {
        qCWarning(lcParameters) << "Parameter record of kind" << type << "holds a body of kind"
                                << int(made->parameterType());
        delete made;
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    parameter = made;
    return stream;
}

QDebug operator<<(QDebug debug, Parameter* parameter)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "( Parameter Id: " << (parameter ? parameter->id() : 0u)
                    << "   type: " << (parameter ? int(parameter->parameterType()) : 0) << " )";
    return debug;
}

} // namespace krel
