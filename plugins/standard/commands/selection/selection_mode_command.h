#pragma once
// The five selection-mode commands: each sets the component level the
// viewport selects at, and checks its own action whenever the mode becomes
// its level, from wherever the change came (a tool, the start-up), so the
// exclusive menu and toolbar group always shows the current mode.
//
// Stateless; GUI thread only.

#include "kernel/geometry/component.h"
#include "studio/commands/command.h"

namespace krel::standard {

class SelectionModeCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray OptionGroup;
    SelectionModeCommand(CommandContainer* container, const QByteArray& id, Component component);
    int execute(const CommandContext& context) const override;
    Component modeComponent() const { return m_component; }

public slots:
    void selectionModeChanged(krel::Component mode);

private:
    Component m_component;
};

class LayerModeCommand : public SelectionModeCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit LayerModeCommand(CommandContainer* container);
    static Command* create(CommandContainer* container);
};

class PointModeCommand : public SelectionModeCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit PointModeCommand(CommandContainer* container);
    static Command* create(CommandContainer* container);
};

class SpanModeCommand : public SelectionModeCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit SpanModeCommand(CommandContainer* container);
    static Command* create(CommandContainer* container);
};

class SegmentModeCommand : public SelectionModeCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit SegmentModeCommand(CommandContainer* container);
    static Command* create(CommandContainer* container);
};

class PathModeCommand : public SelectionModeCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit PathModeCommand(CommandContainer* container);
    static Command* create(CommandContainer* container);
};

} // namespace krel::standard
