#pragma once
// Commands on the current selection of the active scene: growing and
// shrinking the point or span selection of vector layers by one span along
// their paths, and cropping the scene to the bounds of the selection.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel {

class ComponentGrowSelection : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit ComponentGrowSelection(CommandContainer* container);
    int execute(const CommandContext& context) const override;
};

class ComponentShrinkSelection : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit ComponentShrinkSelection(CommandContainer* container);
    int execute(const CommandContext& context) const override;
};

class CropSceneToSelection : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    // Follows the application selection manager's pixel selection.
    explicit CropSceneToSelection(CommandContainer* container);
    // 0 without an active viewport, else 2.
    int execute(const CommandContext& context) const override;
    // Enabled by the node selection, or by a pixel selection of the active
    // scene.
    void changeEnabledState(bool enabled) override;

public slots:
    void rasterSelectionChanged();
};

} // namespace krel
