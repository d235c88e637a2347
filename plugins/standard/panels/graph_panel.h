#pragma once
// The dockable panel that hosts the node-graph editor canvas. It makes the
// canvas through the registry, deletes nodes for it with undo, offers the
// canvas's edit actions as its own commands, loads the active graph, and
// joins the canvas's node selection to the application's in both
// directions: a selection made on the canvas becomes the application's,
// and the application's selection shows the lanes of its layers.
//
// GUI thread only.

#include "studio/document/selection_manager.h"
#include "studio/gui/panel.h"

#include <QPointer>

#include <functional>

class QAction;

namespace krel {
class AbstractDiagram;
class Node;
using NodePtr = Node*;
using NodeList = QList<Node*>;
} // namespace krel

namespace krel::standard {

class GraphPanel : public Panel
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    // Asks for the name of the image to save (caption, filter); an empty
    // answer cancels. The default runs the platform's save dialog; tests
    // install one that answers at once.
    using FileChooser = std::function<QString(const QString& caption, const QString& filter)>;
    static void setFileChooser(FileChooser chooser);

    GraphPanel();
    ~GraphPanel() override;

    AbstractDiagram* diagram() const { return m_diagram; }
    // The widget below which nodesMenu() opens: the canvas's add-node
    // button.
    QWidget* menuAnchor() const { return m_menuAnchor; }
    bool autoCenter() const { return m_autoCenter; }
    QAction* syncAction() const { return m_syncAction; }

    void frameAll();
    void frameSelected();

    void init() override;
    void projectDidOpen(krel::Project* project) override;
    void projectWillClose(krel::Project* project) override;
    void activeAddressChanged(const krel::GraphAddress& address, const krel::GraphAddress& previous) override;
    void activeGraphChanged(krel::Graph* graph, krel::Graph* previous) override;
    void buildMenu(QMenuBar* menubar) override;

public slots:
    void nodesMenu();
    void toggleAutoCenter(bool on);
    void selectionChanged();
    void nodeWasSelected(krel::NodePtr node, krel::SelectionMode mode);
    void nodesWereSelected(krel::NodeList nodes, krel::SelectionMode mode);
    void selectionWasCleared();
    void layoutChanged();
    void saveGraphToImage();

private:
    AbstractDiagram* m_diagram = nullptr;
    QPointer<QWidget> m_menuAnchor;
    bool m_autoCenter = true;
    QAction* m_syncAction = nullptr;
};

} // namespace krel::standard
