#pragma once
// The application's table from parameter data type to three makers: the
// parameter kind, the view shown in parameter sheets and tool bars, and the
// stand-alone editor of a parameter's own settings. Every parameter read
// from a stream, cloned or added by the user, and every view a model
// creates, is made here; plug-ins add their own custom kinds.
//
// The views and editors live above this folder, so their makers come from
// the table that the parameter views install (installBuiltInMakers); every
// factory runs it in its constructor after the parameter makers.
//
// Threading: filled on the GUI thread during start-up, only read afterwards.

#include "studio/parameters/data_type.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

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
    // Makes the editor of a parameter's own settings, with no parent.
    using EditorMaker = std::function<QWidget*(AbstractParameterModel*, Parameter*)>;

    ParameterFactory();
    // Uninstalls itself if it is the installed factory.
    ~ParameterFactory();
    ParameterFactory(const ParameterFactory&) = delete;
    ParameterFactory& operator=(const ParameterFactory&) = delete;

    // The first registration of a type wins: built-in kinds stay.
    void registerParameter(DataType type, ParameterMaker maker);
    // Always added, in front of earlier custom registrations.
    void registerCustomParameter(const QByteArray& id, ParameterMaker maker);

    // Null when nothing is registered for the type (or custom id). The
    // caller owns the parameter.
    Parameter* createParameter(DataType type, const QByteArray& customId = QByteArray()) const;
    QList<DataType> dataTypes() const;

    // Replaces the view (editor) maker of the type's entry; a type without
    // an entry is ignored. For custom types the newest entry is changed.
    void registerParameterView(DataType type, ViewMaker maker);
    // The spelling is the one plug-ins already call.
    void regsiterParameterEditor(DataType type, EditorMaker maker);
    // Sets the view maker of the newest custom entry with this id; an id
    // nothing registered is ignored.
    void registerCustomParameterView(const QByteArray& id, ViewMaker maker);

    // The view of a parameter with the row's flags, owned by the caller.
    // Null when the type has no entry or no view maker. A custom parameter
    // gets the view of its own custom id, never another kind's.
    ParameterView* createView(DataType type, AbstractParameterModel* model, Parameter* parameter,
                              int flags) const;
    // Null when the type has no entry or its entry has no editor maker.
    QWidget* createEditor(DataType type, AbstractParameterModel* model, Parameter* parameter) const;
    bool typeHasEditor(DataType type) const;
    // createView for the parameter's own type; null without a model or
    // parameter.
    ParameterView* createParameterView(AbstractParameterModel* model, Parameter* parameter, int flags) const;

    // Views and editors of the built-in kinds, registered by every factory
    // after its parameter makers. The parameter views install it when the
    // library loads; null uninstalls.
    using BuiltInMakers = void (*)(ParameterFactory& factory);
    static void installBuiltInMakers(BuiltInMakers makers);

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
