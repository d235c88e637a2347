/*
 * Stacks groups and other widgets vertically and keeps a list of the groups in the order they were
 * added. That order matters beyond display, since the saved expansion state names groups by their
 * index in the list. A sheet is filled, closed with endLayout and then restored; its state is to
 * be saved while the groups are still in it.
 */
#include "studio/parameter_views/parameter_layout.h"

#include "studio/core/qdrawing_utils.h"
#include "studio/document/project.h"
#include "studio/parameter_views/parameter_layout_state_saver.h"
#include "studio/parameter_views/parameter_view_group.h"

#include <QVBoxLayout>

namespace krel {

struct ParameterLayout::Impl
{
    QByteArray id;
    // Does not own the groups: as widgets in the layout they are children of the sheet, which
    // deletes them.
    QList<ParameterViewGroup*> groups;
    QVBoxLayout* layout = nullptr;
};

namespace {

// The open project's saver, made on first use; null without a project.
ParameterLayoutStateSaver* openSheetStateSaver()
{
    Project* project = Project::current();
    if (!project)
        return nullptr;
    // The cast gives null if the project has no such plug-in, and saving and restoring then do
    // nothing.
    return dynamic_cast<ParameterLayoutStateSaver*>(project->plugin(ParameterLayoutStateSaver::PluginIdType));
}

} // namespace

ParameterLayout::ParameterLayout(const QByteArray& id, QWidget* parent) : QWidget(parent), d(new Impl)
{
    d->id = id;
    d->layout = new QVBoxLayout(this);
    setProperty("styleClass", QStringLiteral("parameterSheet"));
    d->layout->setSpacing(5);
    d->layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
}

ParameterLayout::~ParameterLayout() = default;

void ParameterLayout::addWidget(QWidget* widget)
{
    if (!widget)
        return;
    // A group coming in this way is listed just as by addGroup, so its expansion is saved too.
    if (auto* group = qobject_cast<ParameterViewGroup*>(widget))
        d->groups.append(group);
    d->layout->addWidget(widget);
}

void ParameterLayout::addGroup(ParameterViewGroup* group)
{
    if (!group)
        return;
    d->groups.append(group);
    d->layout->addWidget(group);
}

void ParameterLayout::endLayout()
{
    // The spacer takes the height left over at the bottom. Rows added later would land below it.
    d->layout->addStretch(0);
}

void ParameterLayout::clear()
{
    // The list first: the groups are deleted with the layout's items.
    d->groups.clear();
    QDrawingUtils::clearLayout(d->layout);
}

QByteArray ParameterLayout::id() const
{
    return d->id;
}

// State saved before stays under the old id; the next save or restore uses the new one.
void ParameterLayout::setId(const QByteArray& id)
{
    d->id = id;
}

QList<ParameterViewGroup*> ParameterLayout::groups() const
{
    return d->groups;
}

// Call it before clear(). An emptied sheet would store an empty list, which restoreState reads as
// every group closed.
void ParameterLayout::saveState()
{
    if (ParameterLayoutStateSaver* saver = openSheetStateSaver())
        saver->saveState(d->id, this);
}

void ParameterLayout::restoreState()
{
    if (ParameterLayoutStateSaver* saver = openSheetStateSaver())
        saver->restoreState(d->id, this);
}

} // namespace krel
