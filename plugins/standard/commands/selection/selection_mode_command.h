#pragma once
// The five selection-mode commands: each sets the component level the
// viewport selects at, and checks its own action whenever the mode becomes
// its level, from wherever the change came (a tool, the start-up), so the
// exclusive menu and toolbar group always shows the current mode.
//
// Stateless; GUI thread only.

#include "kernel/geometry/component.h"
#include "plugins/standard/commands/fixed_command.h"

namespace krel::standard {

class SelectionModeCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray OptionGroup;
    SelectionModeCommand(CommandContainer* container, const QByteArray& id, Component component);
    // The id of the command that sets `component`.
    static QByteArray idOf(Component component);
    Result execute(const CommandContext& context) const override;
    Component modeComponent() const { return m_component; }

public slots:
    void selectionModeChanged(krel::Component mode);

private:
    Component m_component;
};

using LayerModeCommand = FixedCommand<SelectionModeCommand, LayerComponent>;
using PointModeCommand = FixedCommand<SelectionModeCommand, PointComponent>;
using SpanModeCommand = FixedCommand<SelectionModeCommand, SpanComponent>;
using SegmentModeCommand = FixedCommand<SelectionModeCommand, SegmentComponent>;
using PathModeCommand = FixedCommand<SelectionModeCommand, PathComponent>;

} // namespace krel::standard
