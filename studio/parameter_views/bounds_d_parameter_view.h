#pragma once
// The view of a bounds parameter: the corners x1, y1, x2, y2 in four
// fields, collapsed in one row and expanded as labelled rows with a
// spinner each, which drags its channel by the horizontal movement.
//
// Threading: GUI thread only.

#include "studio/parameter_views/geometric_parameter_view.h"

namespace krel {

class BoundsDParameter;

class BoundsDParameterView : public FourChannelParameterView
{
    Q_OBJECT
public:
    BoundsDParameterView(AbstractParameterModel* model, BoundsDParameter* parameter, int flags,
                         QWidget* parent = nullptr);
    ~BoundsDParameterView() override;

protected:
    Channels channelsOf(const QVariant& value) const override;
    QVariant variantOf(const Channels& channels) const override;
    QString label(int index) const override;
    QPair<double, double> range(int index) const override;
    int shiftSelector(int index) const override;

private:
    BoundsDParameter* m_parameter = nullptr;
};

} // namespace krel
