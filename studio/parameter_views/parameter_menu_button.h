#pragma once
// The menu button of a parameter row. A press builds a menu for the
// parameter as it is at that moment: the lock, the keyframe commands of an
// animatable parameter with previous and next key navigation, port
// exposure and linking, the unit, the nodes on the other end of its ports,
// plug-in entries and help. Each entry runs one slot.
//
// Threading: GUI thread only.

#include "studio/graph/port.h"
#include "studio/widgets/menu_button.h"

#include <memory>

class QAction;
class QMenu;

namespace krel {

class AbstractParameterModel;

class ParameterMenuButton : public MenuButton
{
    Q_OBJECT
public:
    ParameterMenuButton(AbstractParameterModel* model, const unsigned int& id, QWidget* parent = nullptr);
    ~ParameterMenuButton() override;

    // The menu for the parameter as it is now, without a parent; the
    // caller owns it. The plug-in objects of its entries live until the
    // next menu is built or releaseMenuPlugins() is called.
    QMenu* createMenu();
    void releaseMenuPlugins();

public slots:
    void lockToggle();
    void addKeyframe();
    void updateKeyframe();
    void removeKeyframe();
    void removeAllKeyframes();
    void expose();
    void conceal();
    void disconnectUpstream();
    void editScript();
    void useScriptToggle();
    void exposeInParent();
    void selectUnit(QAction* action);
    void gotoInput();
    void gotoOutput(QAction* action);
    void setActiveLink();
    void linkOutput();
    void linkInput();
    void help();
    void nextKeyframe();
    void previousKeyframe();
    // Defined with the GUI shell, which owns the windows.
    void showDopeSheet();
    void showCurveEditor();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void checkFrames();
    // The parameter's port of that direction on the node as it is now.
    Port* parameterPort(PortDirection direction) const;
    void link(bool thisDrivesWaiting);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
