/*
 * Builds the layout for a pair of number fields: given both spin boxes, two labelled rows in a
 * column, otherwise one row holding the point edit. The layout comes back without a parent, so its
 * widgets get theirs once the caller installs it on a widget.
 */
#include "studio/parameter_views/number_pair_widgets.h"

#include <QBoxLayout>
#include <QLabel>

namespace krel {

static QHBoxLayout* numberPairRow()
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    return row;
}

QLayout* layoutNumberPair(const QString& firstLabel, ParameterDoubleSpinBox* first,
                          const QString& secondLabel, ParameterDoubleSpinBox* second, PointDEdit* edit)
{
    // One field alone is not enough and falls through to the edit, the same test connectNumberPair
    // makes.
    if (first && second) {
        auto* column = new QVBoxLayout();
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        QHBoxLayout* top = numberPairRow();
        top->addWidget(new QLabel(firstLabel));
        top->addWidget(first);
        QHBoxLayout* bottom = numberPairRow();
        bottom->addWidget(new QLabel(secondLabel));
        bottom->addWidget(second);
        column->addLayout(top);
        column->addLayout(bottom);
        return column;
    }
    QHBoxLayout* row = numberPairRow();
    row->addWidget(edit);
    return row;
}

} // namespace krel
