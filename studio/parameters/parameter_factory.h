#pragma once
// The application's table from parameter data type to the maker of its
// parameter kind. Every parameter read from a stream, cloned or added by
// the user is made here; plug-ins add their own custom kinds.
//
// Threading: filled on the GUI thread during start-up, only read afterwards.

#include "studio/parameters/data_type.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace krel {

class Parameter;

class ParameterFactory
{
public:
    using ParameterMaker = std::function<Parameter*()>;

    ParameterFactory();
    ~ParameterFactory();
    ParameterFactory(const ParameterFactory&) = delete;
    ParameterFactory& operator=(const ParameterFactory&) = delete;

    // The first registration of a type wins: built-in kinds stay.
    void registerParameter(DataType type, ParameterMaker maker);
    // Always added, in front of earlier registrations of the same id.
    void registerCustomParameter(const QByteArray& id, ParameterMaker maker);

    // Null when nothing is registered for the type (or custom id).
    Parameter* createParameter(DataType type, const QByteArray& customId = QByteArray()) const;
    QList<DataType> dataTypes() const;
    static QString nameForType(DataType type);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
