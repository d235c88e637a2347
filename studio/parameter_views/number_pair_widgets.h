#pragma once
// The two ways a view shows a pair of numbers (a point, a size): expanded,
// two labelled fields one above the other; compact, one point edit with a
// link toggle. The point and size views lay them out and wire them to their
// slots alike.
//
// Threading: GUI thread only.

#include "studio/widgets/parameter_spin_box.h"
#include "studio/widgets/point_edit.h"

class QLayout;
class QString;

namespace krel {

// The expanded layout when both fields are given, else the edit alone.
QLayout* layoutNumberPair(const QString& firstLabel, ParameterDoubleSpinBox* first,
                          const QString& secondLabel, ParameterDoubleSpinBox* second, PointDEdit* edit);

// Connects the widgets of whichever layout is shown to the view's slots of
// the same names.
template <class View>
void connectNumberPair(View* view, ParameterDoubleSpinBox* first, ParameterDoubleSpinBox* second,
                       PointDEdit* edit)
{
    if (first && second) {
        QObject::connect(first, &QAbstractSpinBox::editingFinished, view, &View::xViewUpdated);
        QObject::connect(first, &ParameterDoubleSpinBox::valueShifted, view, &View::xSpinnerChanged);
        QObject::connect(second, &QAbstractSpinBox::editingFinished, view, &View::yViewUpdated);
        QObject::connect(second, &ParameterDoubleSpinBox::valueShifted, view, &View::ySpinnerChanged);
        for (ParameterDoubleSpinBox* field : {first, second}) {
            QObject::connect(field, &ParameterDoubleSpinBox::beginShifting, view, &View::spinnerBegan);
            QObject::connect(field, &ParameterDoubleSpinBox::endShifting, view, &View::spinnerEnded);
            QObject::connect(field, &ParameterDoubleSpinBox::cancelShifting, view, &View::spinnerCancelled);
        }
    } else if (edit) {
        QObject::connect(edit, &PointDEdit::beginShifting, view, &View::spinnerBegan);
        QObject::connect(edit, &PointDEdit::valueShifted, view, &View::spinnerChanged);
        QObject::connect(edit, &PointDEdit::endShifting, view, &View::spinnerEnded);
        QObject::connect(edit, &PointDEdit::editingFinished, view, &View::spinnerUpdated);
        QObject::connect(edit, &PointDEdit::linkToggled, view, &View::linkToggled);
    }
}

} // namespace krel
