#pragma once
// An extra entry of a parameter's context menu. The registry keeps the
// factories; a parameter's menu makes one plug-in per factory when it
// opens and deletes them all when it closes.

class QAction;

namespace krel {

class MenuPlugin
{
public:
    // The node cache of the parameter view (may be null) and the
    // parameter; the base keeps neither.
    MenuPlugin(void* cache, void* parameter)
    {
        (void)cache;
        (void)parameter;
    }
    virtual ~MenuPlugin() = default;
    virtual void* unused() { return nullptr; }
    // The action to add to the menu, or null.
    virtual QAction* menuAction() = 0;
    // Called when that action is chosen.
    virtual void actionTriggered() = 0;
};

} // namespace krel
