#pragma once
// The view of an on/off parameter: a checkable button whose right border
// shows the state (green on, red off) and, in a sheet row without an icon
// of its own, the words "Yes" and "No". A toggle is one undo step.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <memory>

class QPushButton;

namespace krel {

class BoolParameter;

class BoolParameterView : public ParameterView
{
    Q_OBJECT
public:
    BoolParameterView(AbstractParameterModel* model, BoolParameter* parameter, int flags, unsigned int channel,
                      QWidget* parent = nullptr);
    ~BoolParameterView() override;

    QPushButton* button() const;

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

public slots:
    void viewUpdated();

private:
    void applyCheckStyle();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
