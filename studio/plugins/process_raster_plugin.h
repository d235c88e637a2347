#pragma once
// A step that turns one raster into another, applied in a user-ordered
// stack. `process` works from a snapshot of the values, not from the live
// parameters, and runs on a worker thread: it reads only its arguments and
// the plug-in's unchanging state.

#include "kernel/raster/raster.h"
#include "studio/parameters/abstract_parameter_model.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>

class QWidget;

#include <memory>

namespace krel {

class Parameter;
class ParameterViewGroup;

class ProcessRasterPlugin : public AbstractParameterModel
{
public:
    explicit ProcessRasterPlugin(const QByteArray& id);
    ~ProcessRasterPlugin() override;

    QByteArray id() const;
    bool isEnabled() const;
    void setIsEnabled(bool enabled);

    // Takes the parameter as an option, replacing one of the same id.
    void addParameter(Parameter* parameter);
    Parameter* parameter(const unsigned int& id) const override;
    QVariant parameterValue(const unsigned int& id) const override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value) override;
    // Every option's id with its value: the snapshot `process` works from.
    QHash<unsigned int, QVariant> parameterValues() const override;

    // Fills the widget with a sheet holding one group, titled with the
    // process's name, that layoutParameters fills.
    virtual void buildInterface(QWidget* widget, AbstractParameterModel* model);
    // A plug-in adds its option rows to the group here; nothing by default.
    virtual void layoutParameters(ParameterViewGroup* group);

    virtual Raster process(const Raster& source, const QHash<unsigned int, QVariant>& values) = 0;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
