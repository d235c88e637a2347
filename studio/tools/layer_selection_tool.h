#pragma once
// The built-in tool with which the user picks layers on the canvas while
// another operation waits for the pick (a picking session activates it).
// It restricts the selection to whole layers, dims every panel but the
// viewport, layer and graph panels, shows an instruction, and offers
// Commit and Cancel as tool-bar buttons and as keys (Return or Enter,
// Escape). It never commits by itself: it only signals.
//
// Threading: GUI thread only.

#include "studio/tools/tool.h"

#include <memory>

namespace krel {

class LayerSelectionTool : public Tool
{
    Q_OBJECT
public:
    static const QByteArray ToolId;
    enum ParameterId : unsigned int { CommitParameter = 0, CancelParameter = 1 };
    // Selection-layer features: hit layers, containment test for layers,
    // outlines of the selected layers, click-select layers.
    static constexpr unsigned int Features = 0x104042;

    LayerSelectionTool();
    // Un-obscures the windows; the selection mode is not restored.
    ~LayerSelectionTool() override;
    // The caller (the tool manager) owns the tool.
    static Tool* createTool() { return new LayerSelectionTool(); }

    // Greys the Commit button while false; keys and presses still commit.
    void setIsCommitEnabled(bool enabled);
    bool isCommitEnabled() const;

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void buildToolbar(ParameterToolbar* toolbar) override;
    void parameterUpdated(Parameter* parameter) override;
    bool keyDown(const ToolContext& context) override;

signals:
    void commitSelection();
    void cancelSelection();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
