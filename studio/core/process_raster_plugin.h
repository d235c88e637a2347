#pragma once
// A step that turns one raster into another, applied in a user-ordered
// stack. `process` works from a snapshot of the values, not from the live
// parameters, and runs on a worker thread: it reads only its arguments and
// the plug-in's unchanging state.
//
// Options as parameters (adding, reading and setting them, their roles and
// the options interface) come with the parameter kinds; until then a
// process holds no parameter.

#include "kernel/raster/raster.h"
#include "studio/parameters/abstract_parameter_model.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <memory>

namespace krel {

class Parameter;

class ProcessRasterPlugin : public AbstractParameterModel
{
public:
    explicit ProcessRasterPlugin(const QByteArray& id);
    ~ProcessRasterPlugin() override;

    QByteArray id() const;
    bool isEnabled() const;
    void setIsEnabled(bool enabled);

    Parameter* parameter(const unsigned int& id) const override;
    QVariant parameterValue(const unsigned int& id) const override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    QHash<unsigned int, QVariant> parameterValues() const override;

    virtual Raster process(const Raster& source, const QHash<unsigned int, QVariant>& values) = 0;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
