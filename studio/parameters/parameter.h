#pragma once
// One typed, editable value of a parameter model. Kinds derive from it and
// change only what differs; the model is the only path through which a
// value change becomes an event (a parameter sends metadata events only).
//
// Threading: created, edited and destroyed on the GUI thread.

#include "kernel/geometry/primitives.h"
#include "studio/parameters/data_type.h"

#include <QByteArray>
#include <QDataStream>
#include <QDebug>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVersionNumber>

#include <memory>

namespace krel {

class AbstractParameterModel;
class GraphAddress;

class Parameter
{
public:
    // Kinds of presentation data that a model answers per parameter. The
    // numbers are shared by every model, view and plug-in.
    enum ParameterRole : quint8 {
        ValueRole = 0,
        UnitValueRole = 1,
        NameRole = 2,
        ExposedRole = 3,
        UnitRole = 4,
        UnitMaskRole = 5,
        AnimatableRole = 6,
        PortModeRole = 7,
        ViewFlagsRole = 8,
        TooltipRole = 9,
        LockedRole = 10,
        IconRole = 11,
        EnabledRole = 12,
        ReadOnlyRole = 13,
        RefreshRole = 14,
        UserParameterRole = 15,
        ChannelKindRole = 16,
        ListedRole = 17,
        TextContextRole = 18,
        ResolutionRole = 19,
        DisplayScaleRole = 20,
        UserIntRole = 21,
    };

    static const QByteArray ParameterMime;

    // An empty parameter for a record reader to fill.
    Parameter();
    Parameter(const unsigned int& id, const QVariant& value, unsigned int dirty,
              unsigned int channelCount, DataType type, const QByteArray& customType = QByteArray());
    virtual ~Parameter();
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    virtual bool setValue(const QVariant& value);
    virtual int channelKind() const;
    virtual QVariant shiftValue(const QVariant& value, const point_d& delta, int part);
    virtual QVariant processValue(const QVariant& value) const;
    virtual double channelValue(unsigned int channel) const;
    virtual QVariant valuesToVariant(const QList<double>& values) const;
    virtual QList<double> variantToValues(const QVariant& value) const;
    virtual unsigned int memoryUsage() const;
    virtual unsigned int valueMemoryUsage(const QVariant& value) const;
    virtual QString channelName(unsigned int channel) const;
    virtual void copyFrom(Parameter& other);
    virtual void activate();
    virtual void readFromStream(QDataStream& stream, const QVersionNumber& version);
    virtual void writeToStream(QDataStream& stream);

    QVariant value() const;
    // Puts back a number in the type it had when it was read from the
    // parameter (a whole number kept as an integer, where `setValue` of a
    // decimal kind would make the equal double of it), so that restoring a
    // captured value restores the record too. Only a number equal to the
    // stored one is taken; the result says whether the type changed.
    bool restoreNumberType(const QVariant& captured);
    DataType parameterType() const;
    unsigned int id() const;
    void setId(unsigned int id);
    unsigned int dirty() const;
    void setDirty(unsigned int dirty);
    AbstractParameterModel* model() const;
    void setModel(AbstractParameterModel* model);
    QByteArray customType() const;
    bool isLocked() const;
    void setIsLocked(bool locked);
    // Tells the owning model that something its record holds of this
    // parameter changed (see AbstractParameterModel::stateChanges); every
    // setter of written state calls it.
    void noteChange();
    unsigned int channelCount() const;

    // Announces a changed setting (unit, link flags) as event 7 through the
    // model; nothing without a model.
    void updateMetadata();
    GraphAddress address() const;
    // A new parameter of the same kind with this one's settings, or null
    // when the kind is not registered. The caller owns it.
    Parameter* clone() const;

protected:
    // Stores the value as it is, without comparison or lock check; kinds use
    // it for values they have already clamped in construction.
    void storeValue(const QVariant& value);
    // The display scale the model gives for this parameter (1.0 without one).
    double displayScale() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

QDataStream& operator<<(QDataStream& stream, Parameter* parameter);
// Creates the parameter through the parameter factory; on an unknown kind
// or a damaged record the result is null and the stream is not Ok.
QDataStream& operator>>(QDataStream& stream, Parameter*& parameter);
QDebug operator<<(QDebug debug, Parameter* parameter);

} // namespace krel
