#pragma once
// The option parameters of an I/O or raster-process plug-in. Both kinds of
// plug-in answer their parameters alike, so they share this table: it owns
// the parameters, makes the plug-in their model and announces changes
// through the plug-in's dispatcher.

#include "studio/parameters/parameter.h"

#include <QHash>
#include <QWidget>
#include <QVariant>

#include <functional>

namespace krel {

class AbstractParameterModel;
class ParameterLayout;

// Fills `widget` with a parameter sheet for the options, laid out by
// `fill`: a vertical box with no spacing and a margin of 6.
void buildOptionsInterface(QWidget* widget, const std::function<void(ParameterLayout*)>& fill);

class PluginParameters
{
public:
    explicit PluginParameters(AbstractParameterModel* owner) : m_owner(owner) {}
    ~PluginParameters();
    PluginParameters(const PluginParameters&) = delete;
    PluginParameters& operator=(const PluginParameters&) = delete;

    // Takes the parameter, replacing (and deleting) one of the same id.
    void add(Parameter* parameter);
    Parameter* find(unsigned int id) const { return m_parameters.value(id, nullptr); }
    // Invalid for an id the plug-in does not hold.
    QVariant value(unsigned int id) const;
    // Sets the value and announces it; false for an id the plug-in does
    // not hold.
    bool setValue(unsigned int id, const QVariant& value);
    // Plug-in options are never animated, and their views show them with
    // view flags 2.
    QVariant data(unsigned int id, Parameter::ParameterRole role) const;
    void setData(unsigned int id, Parameter::ParameterRole role, const QVariant& value);
    QHash<unsigned int, QVariant> values() const;

private:
    AbstractParameterModel* m_owner;
    QHash<unsigned int, Parameter*> m_parameters;
};

} // namespace krel
