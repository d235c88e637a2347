#pragma once
// A dockable panel listing the points, spans, segments or paths of the
// vector graphic that the first selected node renders, one row each. It
// follows the selection and every evaluation of that node's cache, and
// while "Link to Scene" is checked the canvas's component mode too.
//
// GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/gui/panel.h"

#include "kernel/geometry/component.h"

class QAction;
class QActionGroup;

namespace krel {
class Node;
class NodeCache;
} // namespace krel

namespace krel::shapes {

class BaseSpreadsheetModel;
class SpreadsheetTableView;

class SpreadsheetPanel : public Panel, public IEventListener
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    SpreadsheetPanel();
    ~SpreadsheetPanel() override;

    void init() override;
    void buildMenu(QMenuBar* menubar) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    void selectNode(Node* node);
    // Takes ownership of `model` and deletes the one it replaces.
    void swapModel(BaseSpreadsheetModel* model);

    Component mode() const { return m_mode; }
    BaseSpreadsheetModel* model() const { return m_model; }
    SpreadsheetTableView* tableView() const { return m_tableView; }
    NodeCache* cache() const { return m_cache; }
    bool link() const { return m_link; }
    // "Point", "Span", "Segment", "Path", then "Link to Scene".
    QList<QAction*> modeActions() const;
    QAction* linkAction() const { return m_linkAction; }

public slots:
    void pointModeSlot();
    void spanModeSlot();
    void segmentModeSlot();
    void pathModeSlot();
    void setMode(krel::Component mode);
    void selectionModeChanged(krel::Component mode);
    void linkModeToggled(bool link);
    void selectionChanged();

private:
    void switchTo(Component mode);
    QAction* actionFor(Component mode) const;
    void stopListening();
    void listNothing();
    void refreshModel();

    Component m_mode = Component(0);
    BaseSpreadsheetModel* m_model = nullptr;
    SpreadsheetTableView* m_tableView = nullptr;
    NodeCache* m_cache = nullptr;
    QActionGroup* m_modeGroup = nullptr;
    QAction* m_pointAction = nullptr;
    QAction* m_spanAction = nullptr;
    QAction* m_segmentAction = nullptr;
    QAction* m_pathAction = nullptr;
    QAction* m_linkAction = nullptr;
    bool m_link = true;
};

} // namespace krel::shapes
