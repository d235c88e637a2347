#pragma once
// The diagram canvas of the node-graph editor: the widget that shows one
// graph as blocks, lanes and wires. It is a thin shell around its scene,
// which holds the items, and its viewer, through which the diagram tool
// takes the mouse. The canvas owns the tool bar with the edit actions,
// keeps their enabled state in step with the node selection and the
// clipboard, and carries out copy, cut, paste, rename, delete, zoom and
// the export to an image.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/widgets/abstract_diagram.h"

#include <QClipboard>

class QAction;
class QLabel;
class QPushButton;
class QSlider;
class QToolBar;

namespace krel::standard {

class DiagramScene;
class DiagramViewer;

class Diagram : public AbstractDiagram, public IEventListener
{
    Q_OBJECT
public:
    explicit Diagram(QWidget* parent = nullptr);
    ~Diagram() override;

    DiagramScene* scene() const { return m_scene; }
    DiagramViewer* viewer() const { return m_viewer; }
    QToolBar* toolbar() const { return m_toolbar; }
    QPushButton* addNodeButton() const { return m_addNodeButton; }
    QAction* renameAction() const { return m_renameAction; }
    QAction* copyAction() const { return m_copyAction; }
    QAction* cutAction() const { return m_cutAction; }
    QAction* pasteAction() const { return m_pasteAction; }
    QAction* deleteAction() const { return m_deleteAction; }
    QSlider* zoomSlider() const { return m_zoomSlider; }

    void loadGraph(Graph* graph) override;
    void showLayers(const QList<Layer*>& layers) override;
    // An image of `rect`'s size (its position plays no part) showing the
    // top-left part of the graph at scale 1 with a margin of 100 units;
    // transparent where nothing is drawn.
    QImage toImage(const QRectF& rect) override;
    bool hasSelection() const override;
    bool canPaste() const override;
    double zoomLevel() const override;
    // A new menu of the node kinds that belong in a graph; the caller owns
    // it.
    QMenu* nodeMenu() override;

    void receiveEvent(int code, void* sender, void* a, void* b) override;

public slots:
    void frameAll() override;
    void centerOnSelected() override;
    void diagramCopy() override;
    void diagramPaste() override;
    void diagramCut() override;
    void setZoomLevel(double zoom) override;
    void renameSlot();
    void showNodesMenu();
    void nodeWasSelectedSlot(krel::NodePtr node, krel::SelectionMode mode);
    void nodesWereSelectedSlot(krel::NodeList nodes, krel::SelectionMode mode);
    void selectionWasClearedSlot();
    void changed(QClipboard::Mode mode);
    void zoomSliderChanged(int value);
    void viewportZoomChanged(double zoom);

protected:
    void dragModeChanged(AbstractDiagram::DragMode mode) override;

private:
    // The shown graph's selected nodes; empty without a graph.
    QList<Node*> selectedNodes() const;
    void setEditActionsEnabled(bool enabled);
    void updatePasteFromClipboard();

    QPushButton* m_addNodeButton = nullptr;
    QAction* m_renameAction = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_cutAction = nullptr;
    QAction* m_pasteAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QToolBar* m_toolbar = nullptr;
    DiagramScene* m_scene = nullptr;
    DiagramViewer* m_viewer = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QSlider* m_zoomSlider = nullptr;
};

} // namespace krel::standard
