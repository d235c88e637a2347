/*
 * Translates between a bounds_d and the four channels that FourChannelParameterView edits. The
 * order x1, y1, x2, y2 is shared by channelsOf, variantOf and label, so they must change together
 * or a field would edit another coordinate than its label says.
 */
#include "studio/parameter_views/bounds_d_parameter_view.h"

#include "studio/parameters/bounds_d_parameter.h"
#include "studio/parameters/variant_value.h"

namespace krel {

// initialise is called in this body because virtual calls reach the overrides below from here, but
// not from the base's constructor.
BoundsDParameterView::BoundsDParameterView(AbstractParameterModel* model, BoundsDParameter* parameter, int flags,
                                           QWidget* parent)
    : FourChannelParameterView(model, parameter, flags), m_parameter(parameter)
{
    Q_UNUSED(parent)
    initialise();
}

BoundsDParameterView::~BoundsDParameterView() = default;

FourChannelParameterView::Channels BoundsDParameterView::channelsOf(const QVariant& value) const
{
    const bounds_d b = variantAs(value, bounds_d());
    return {b.x1, b.y1, b.x2, b.y2};
}

QVariant BoundsDParameterView::variantOf(const Channels& channels) const
{
    return QVariant::fromValue(bounds_d(channels[0], channels[1], channels[2], channels[3]));
}

QString BoundsDParameterView::label(int index) const
{
    static const char* const labels[] = {"X: ", "Y: ", "X2: ", "Y2: "};
    // The mask keeps the index inside the table: 3 gives "X2: " for no other index below 4 than 2,
    // and 4 wraps round to "X: ".
    return QString::fromLatin1(labels[index & 3]);
}

QPair<double, double> BoundsDParameterView::range(int index) const
{
    Q_UNUSED(index)
    return m_parameter ? qMakePair(m_parameter->minimum(), m_parameter->maximum()) : qMakePair(0.0, 0.0);
}

int BoundsDParameterView::shiftSelector(int index) const
{
    return index;
}

} // namespace krel
