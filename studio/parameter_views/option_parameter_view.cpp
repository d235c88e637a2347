/*
 * Shows an option parameter as a button group when at least one label names an icon, and as a
 * combo box otherwise. The constructor makes that choice once and fills the widget; both kinds
 * then report a choice to currentIndexChanged, which commits the index. In the other direction,
 * metadataDidUpdate and valueDidUpdate bring the widget in line with the parameter under a signal
 * blocker, so a refresh is not taken for a choice.
 */
#include "studio/parameter_views/option_parameter_view.h"

#include "studio/core/core.h"
#include "studio/core/icon_factory.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/option_parameter.h"
#include "studio/widgets/button_group.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QStyledItemDelegate>

namespace krel {

bool optionLabelIsIcon(const QString& label)
{
    IconFactory* factory = core::icons();
    return factory && factory->containsIcon(label.toLatin1());
}

// One of group and combo is set by the view's constructor and stays so. Code that does not care
// which goes through widget(), the rest tests combo and takes group otherwise.
struct OptionParameterView::Impl
{
    ButtonGroup* group = nullptr;
    QComboBox* combo = nullptr;
    OptionParameter* parameter = nullptr;
    unsigned int channel = 0;

    QWidget* widget() const
    {
        // The casts give both branches one type, as the two pointer types have no conversion to
        // each other.
        return group ? static_cast<QWidget*>(group) : static_cast<QWidget*>(combo);
    }
};

OptionParameterView::OptionParameterView(AbstractParameterModel* model, OptionParameter* parameter, int flags,
                                         unsigned int channel, QWidget* parent)
    : ParameterView(model, parameter, flags, parent), d(std::make_unique<Impl>())
{
    d->parameter = parameter;
    d->channel = channel;
    const QStringList labels = parameter ? parameter->options() : QStringList();

    // One label with an icon is enough to choose the buttons for all options; labels without one
    // then get an empty icon beside their text.
    bool icons = false;
    for (const QString& label : labels) {
        if (optionLabelIsIcon(label)) {
            icons = true;
            break;
        }
    }

    // Only a label can set icons, and labels come only from a parameter, so parameter is not null
    // in this branch.
    if (icons) {
        d->group = new ButtonGroup(nullptr);
        // The flags of the parameter's own model, which may differ from the
        // row's (a tool bar shows the model's icons-only choice too).
        AbstractParameterModel* owner = parameter->model();
        const int modelFlags = owner ? owner->parameterData(id(), Parameter::ViewFlagsRole).toInt() : 0;
        // Bit 4 of the view flags leaves the buttons with their icons alone.
        if (modelFlags & 4)
            d->group->setIsTextVisible(false);
        for (const QString& label : labels) {
            const QIcon icon = optionLabelIsIcon(label) ? createIcon(label.toLatin1(), QSize(32, 32)) : QIcon();
            d->group->addIcon(icon, translateString(label.toUtf8()), QVariant());
        }
    } else {
        d->combo = new QComboBox(nullptr);
        for (const QString& label : labels) {
            const QIcon icon = optionLabelIsIcon(label) ? createIcon(label.toLatin1(), QSize(24, 24)) : QIcon();
            d->combo->insertItem(d->combo->count(), icon, translateString(label.toUtf8()), QVariant());
        }
        d->combo->setProperty("styleClass", QStringLiteral("parameterField"));
        d->combo->setFrame(false);
        d->combo->setMinimumHeight(22);
        d->combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        d->combo->setItemDelegate(new QStyledItemDelegate(d->combo));
    }

    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->widget());
    // Installing the layout makes this view the parent of the group or combo, both created without
    // one.
    setLayout(layout);

    // Connected only after the options are in: a combo box makes the first item inserted its
    // current one and signals that, which would commit index 0 over the stored value.
    if (d->combo)
        connect(d->combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &OptionParameterView::currentIndexChanged);
    else
        connect(d->group, &ButtonGroup::indexSelected, this, &OptionParameterView::currentIndexChanged);
    metadataDidUpdate();
    valueDidUpdate(value());
}

OptionParameterView::~OptionParameterView() = default;

ButtonGroup* OptionParameterView::buttonGroup() const
{
    return d->group;
}

QComboBox* OptionParameterView::comboBox() const
{
    return d->combo;
}

void OptionParameterView::valueDidUpdate(const QVariant& value)
{
    // Setting the index signals a change just as a user's choice does; unblocked, each value
    // update would come back as a new edit.
    const QSignalBlocker blocker(d->widget());
    if (d->combo)
        d->combo->setCurrentIndex(value.toInt());
    else
        d->group->setCurrentIndex(value.toInt());
}

void OptionParameterView::metadataDidUpdate()
{
    {
        const QSignalBlocker blocker(d->widget());
        // A parameter that is read-only or locked still shows its value, but the widget takes no
        // input.
        d->widget()->setEnabled(!isReadOnly() && !isLocked());
    }
    valueDidUpdate(value());
}

void OptionParameterView::currentIndexChanged(int index)
{
    commitEdit(QVariant(index));
}

} // namespace krel
