#include "studio/widgets/toolbar_spacer.h"

#include <QToolBar>

namespace krel {

ToolbarSpacer::ToolbarSpacer(int amount, QWidget* parent) : QWidget(parent), m_amount(qMax(0, amount))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToolbarSpacer::sizeHint() const
{
    // The tool bar becomes the parent only once the spacer is added, so the
    // direction is read each time.
    // Outside a tool bar there is no direction to follow: the gap is square.
    auto* bar = qobject_cast<QToolBar*>(parentWidget());
    if (!bar)
        return QSize(m_amount, m_amount);
    if (bar->orientation() == Qt::Vertical)
        return QSize(1, m_amount);
    return QSize(m_amount, 1);
}

} // namespace krel
