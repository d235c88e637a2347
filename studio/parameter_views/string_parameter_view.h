#pragma once
// The view of a text parameter: a line edit that commits on Return or when
// it loses focus, one undo step per committed change.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <memory>

namespace krel {

class KrelLineEdit;
class StringParameter;

class StringParameterView : public ParameterView
{
    Q_OBJECT
public:
    StringParameterView(AbstractParameterModel* model, StringParameter* parameter, int flags,
                        QWidget* parent = nullptr);
    ~StringParameterView() override;

    KrelLineEdit* edit() const;

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

public slots:
    void viewUpdated();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
