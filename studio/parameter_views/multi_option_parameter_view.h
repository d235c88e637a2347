#pragma once
// The view of a multi-option parameter: one checkable button per option in
// a form whose left column holds the labels. Toggling a button writes the
// whole selection, the checked indices in ascending order.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <QVector>

#include <memory>

class QPushButton;

namespace krel {

class MultiOptionParameter;

class MultiOptionParameterView : public ParameterView
{
    Q_OBJECT
public:
    // `extra` is not used.
    MultiOptionParameterView(AbstractParameterModel* model, MultiOptionParameter* parameter, int flags,
                             unsigned int extra, QWidget* parent = nullptr);
    ~MultiOptionParameterView() override;

    // One per option, in option order.
    QVector<QPushButton*> buttons() const;

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

public slots:
    void toggled(bool checked);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
