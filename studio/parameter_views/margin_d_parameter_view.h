#pragma once
// The view of a margin parameter: left, top, right and bottom in four
// fields, collapsed in one row and expanded as labelled rows with a
// spinner each. Left and right follow horizontal movement, top and bottom
// vertical movement (downwards grows them).
//
// Threading: GUI thread only.

#include "studio/parameter_views/geometric_parameter_view.h"

namespace krel {

class MarginDParameter;

class MarginDParameterView : public FourChannelParameterView
{
    Q_OBJECT
public:
    MarginDParameterView(AbstractParameterModel* model, MarginDParameter* parameter, int flags,
                         QWidget* parent = nullptr);
    ~MarginDParameterView() override;

protected:
    Channels channelsOf(const QVariant& value) const override;
    QVariant variantOf(const Channels& channels) const override;
    QString label(int index) const override;
    QPair<double, double> range(int index) const override;
    int shiftSelector(int index) const override;
    void styleField(ParameterDoubleSpinBox* field) const override;

private:
    MarginDParameter* m_parameter = nullptr;
};

} // namespace krel
