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

class AbstractParameterModel;
class Parameter;
class ParameterView;

class ParameterFactory
{
public:
    using ParameterMaker = std::function<Parameter*()>;
    // Makes the view of a parameter on a model with the row's flags, with
    // no parent. The parameter views register their makers.
    using ViewMaker = std::function<ParameterView*(AbstractParameterModel*, Parameter*, int)>;

    ParameterFactory();
    // Uninstalls itself if it is the installed factory.
    ~ParameterFactory();
    ParameterFactory(const ParameterFactory&) = delete;
    ParameterFactory& operator=(const ParameterFactory&) = delete;

    // The first registration of a type wins: built-in kinds stay.
    void registerParameter(DataType type, ParameterMaker maker);
    // Always added, in front of earlier registrations of the same id.
    void registerCustomParameter(const QByteArray& id, ParameterMaker maker);

    // Null when nothing is registered for the type (or custom id). The
    // caller owns the parameter.
    Parameter* createParameter(DataType type, const QByteArray& customId = QByteArray()) const;
    QList<DataType> dataTypes() const;

    // The view column. Scaffolding: only makers the parameter views have
    // registered so far; the first registration of a type wins.
    void registerParameterView(DataType type, ViewMaker maker);
    // Null when no view is registered for the parameter's type, or without
    // a model or parameter.
    ParameterView* createParameterView(AbstractParameterModel* model, Parameter* parameter, int flags) const;
    static QString nameForType(DataType type);

    // The installed factory (the application's); without one (tools,
    // tests) a process-wide factory of the built-in kinds. Not owned by
    // the caller.
    static ParameterFactory* current();
    // The caller keeps ownership; null uninstalls.
    static void install(ParameterFactory* factory);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
