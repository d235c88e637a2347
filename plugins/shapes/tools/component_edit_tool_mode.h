#pragma once
// The base of the edit modes for spans, segments, paths and graphics, which
// all pick their components through the selection layer: it applies the
// mode's selection features, shows the hover cursor of its hit kind, puts
// the cursor back when Control is let go, and lets a press open the mode's
// context menu or arm a gesture on the selection. The keys the modes share
// (remove, subdivide, Control's add cursor) are one switch here, told by
// each mode which node removes its components, and so is the one-entry
// context menu of the modes that have one.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/base_edit_tool_mode.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QMenu;

namespace krel::shapes {

class ComponentEditToolMode : public BaseEditToolMode
{
    Q_OBJECT
public:
    bool keyDown(const ToolContext& context) override;
    bool keyUp(const ToolContext& context) override;
    // A right click on a graphic opens the context menu where the mode has
    // one; any other press arms a gesture on the selection.
    int mousePressEvent(const ToolContext& context) override;
    int hoverMove(const ToolContext& context) override;
    void modeChanged() override;
    // The menu a right click on a graphic opens, null where the mode has
    // none; the caller owns it.
    virtual QMenu* createContextMenu();

protected:
    // What Control does besides the base's handling: nothing, show the add
    // cursor and stop there, or show it and hand the key on to the base.
    enum class ControlKey { Base, AddCursor, AddCursorThenBase };
    // The keys of a mode: Delete, and Backspace where `backspaceRemoves`,
    // appends `removeKind` over the selection taken at `removeComponent`;
    // Insert subdivides the selection once; Control as `control` says.
    struct Keys
    {
        QByteArray removeKind;
        Component removeComponent;
        bool backspaceRemoves;
        ControlKey control;
    };
    // The context menu's one action; a mode without `text` has no menu.
    struct MenuEntry
    {
        QString text;
        std::function<void()> run;
    };

    // The hit kind and the selection features follow from `component`.
    ComponentEditToolMode(BaseEditTool* tool, Component component, Keys keys, MenuEntry menu = {});

    // What the selection layer reports for a press on the mode's components.
    int hitKind() const { return m_hitKind; }

private:
    int m_hitKind;
    unsigned int m_selectionFeatures;
    Keys m_keys;
    MenuEntry m_menu;
};

} // namespace krel::shapes
