/*
 * Adapts the four-channel view to margins by translating between margin_d and an array of four
 * numbers and giving each channel its label, range and drag selector. The index order left, top,
 * right, bottom is shared by the methods here: channel 2 is the right side in each of them, so a
 * reordering has to be made throughout.
 */
#include "studio/parameter_views/margin_d_parameter_view.h"

#include "studio/parameters/margin_d_parameter.h"
#include "studio/parameters/variant_value.h"
#include "studio/widgets/parameter_spin_box.h"

namespace krel {

// initialise() runs here and not in the base constructor, since virtual calls reach this class's
// overrides only from this point on, and range() needs m_parameter.
MarginDParameterView::MarginDParameterView(AbstractParameterModel* model, MarginDParameter* parameter, int flags,
                                           QWidget* parent)
    : FourChannelParameterView(model, parameter, flags), m_parameter(parameter)
{
    Q_UNUSED(parent)
    initialise();
}

MarginDParameterView::~MarginDParameterView() = default;

FourChannelParameterView::Channels MarginDParameterView::channelsOf(const QVariant& value) const
{
    const margin_d m = variantAs(value, margin_d());
    return {m.left, m.top, m.right, m.bottom};
}

QVariant MarginDParameterView::variantOf(const Channels& channels) const
{
    return QVariant::fromValue(margin_d(channels[0], channels[1], channels[2], channels[3]));
}

QString MarginDParameterView::label(int index) const
{
    static const char* const labels[] = {"Left: ", "Top: ", "Right: ", "Bottom: "};
    // The mask keeps the index within the table: 5 & 3 is 1, which gives "Top: ".
    return QString::fromLatin1(labels[index & 3]);
}

QPair<double, double> MarginDParameterView::range(int index) const
{
    if (!m_parameter)
        return qMakePair(0.0, 0.0);
    switch (index) {
    case 0:
        return qMakePair(m_parameter->minimumLeft(), m_parameter->maximumLeft());
    case 1:
        return qMakePair(m_parameter->minimumTop(), m_parameter->maximumTop());
    case 2:
        return qMakePair(m_parameter->minimumRight(), m_parameter->maximumRight());
    // Index 3 lands here, as would any other value outside 0 to 2.
    default:
        return qMakePair(m_parameter->minimumBottom(), m_parameter->maximumBottom());
    }
}

int MarginDParameterView::shiftSelector(int index) const
{
    // Left and right move together horizontally, top and bottom vertically.
    static const int selectors[] = {0, 1, 0, 3};
    return selectors[index & 3];
}

void MarginDParameterView::styleField(ParameterDoubleSpinBox* field) const
{
    // Equal minimum and maximum fix the height at 24, whatever the size policy allows.
    field->setMinimumHeight(24);
    field->setMaximumHeight(24);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace krel
