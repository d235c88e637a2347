#pragma once
// The base of the pages of the settings window: a widget that is also the
// parameter model of its settings, so each setting is edited with the
// ordinary view of its type, one form row per setting.
//
// A derived page makes its parameters with the current setting values,
// adds them with addParameter, adds their rows in layoutParameters, and
// writes a new value into the application settings in its
// setParameterValue before handing it to this base. The page deletes the
// parameters it adopts, after its rows, and no others: a derived page that
// adds parameters it keeps deletes them after clearing the rows
// (QDrawingUtils::clearLayout on its layout) so that no view outlives the
// parameter it shows.
//
// Threading: GUI thread only.

#include "studio/parameters/abstract_parameter_model.h"

#include <QWidget>

#include <initializer_list>
#include <memory>

namespace krel {

class SettingsPage : public QWidget, public AbstractParameterModel
{
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);
    ~SettingsPage() override;

    // Replaces an earlier parameter of the same id; the page becomes the
    // parameter's model.
    void addParameter(Parameter* parameter);
    // Adds each as addParameter does, and the page deletes them when it goes.
    void adoptParameters(std::initializer_list<Parameter*> parameters);
    void removeParameter(Parameter* parameter);

    // One row: the page's name for the id, then the view of the parameter
    // on this page. No row for an id the page does not hold.
    void addParameterRow(const unsigned int& id);
    // Derived pages add their rows here, in display order.
    virtual void layoutParameters();

    Parameter* parameter(const unsigned int& id) const override;
    // Invalid for an id the page does not hold.
    QVariant parameterValue(const unsigned int& id) const override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    // False, with no event, for an unknown id, an equal value or a locked
    // parameter; otherwise event 6 and true.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
