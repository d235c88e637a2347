// What sets the drag-field families apart once they share one
// implementation: only parameter fields show a refused field as disabled,
// and keep showing it so after text entry ends with a focus loss.

#include "studio/widgets/interactive_spin_box.h"
#include "studio/widgets/parameter_spin_box.h"
#include "widget_fixture.h"

#include <functional>

namespace krel::test {
namespace drag_field_box_test {

using DragFieldBoxTest = WidgetTest;

struct FamilyCase
{
    const char* name;
    std::function<QAbstractSpinBox*()> make;
    std::function<void(QAbstractSpinBox*, bool)> allow;
    bool refusedDisablesEdit;
};

template <class Box>
FamilyCase family(const char* name, bool refusedDisablesEdit)
{
    return {name, [] { return new Box(); },
            [](QAbstractSpinBox* box, bool allow) { static_cast<Box*>(box)->setAllowEditing(allow); },
            refusedDisablesEdit};
}

TEST_F(DragFieldBoxTest, RefusingEditsAfterTextEntryLeavesEachFamilyInItsOwnDragMode)
{
    const FamilyCase cases[] = {
        family<InteractiveDoubleSpinBox>("interactive decimal", false),
        family<InteractiveSpinBox>("interactive whole", false),
        family<ParameterDoubleSpinBox>("parameter decimal", true),
        family<ParameterSpinBox>("parameter whole", true),
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.name);
        QAbstractSpinBox* box = show(c.make());
        click(lineEditOf(box));
        ASSERT_FALSE(box->isReadOnly()) << "a click without movement opens text entry";
        c.allow(box, false);
        box->clearFocus();
        settle();
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(lineEditOf(box)->isEnabled(), !c.refusedDisablesEdit);
        EXPECT_EQ(box->cursor().shape(), c.refusedDisablesEdit ? Qt::ArrowCursor : Qt::SizeHorCursor);
        c.allow(box, true);
        EXPECT_TRUE(lineEditOf(box)->isEnabled());
        EXPECT_EQ(box->cursor().shape(), Qt::SizeHorCursor);
    }
}

} // namespace drag_field_box_test
} // namespace krel::test
