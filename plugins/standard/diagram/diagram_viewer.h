#pragma once
// The view of the node-graph editor's scene. It owns the diagram tool and
// hands it the mouse and keys; what belongs to the view itself stays here:
// zoom by pinch and Alt-wheel within fixed limits, panning with hidden
// scroll bars, scrolling while a drag nears an edge, a background grid
// fixed on the screen, the highlighted lane under the mouse, the lane
// header strip with names and pin buttons, centring, and drops of library
// items, files and node kinds.
//
// The viewer never changes the selection itself: it asks for changes
// through its signals, and its owner carries them out.
//
// Threading: GUI thread only.

#include "studio/document/selection_manager.h"

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QGraphicsView>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <memory>

class QMimeData;

namespace krel {
class Node;
using NodePtr = Node*;
using NodeList = QList<Node*>;
} // namespace krel

namespace krel::standard {

class DiagramScene;
class DiagramTool;
class LayerLane;


class DiagramViewer : public QGraphicsView
{
    Q_OBJECT
public:
    static constexpr double MinimumZoom = 0.25;
    static constexpr double MaximumZoom = 3.25;
    // Height of the lane header strip and side of a pin button, in view
    // pixels.
    static constexpr int HeaderHeight = 30;
    static constexpr int GridSpacing = 40;

    explicit DiagramViewer(QWidget* parent = nullptr);
    ~DiagramViewer() override;

    void setDiagramScene(DiagramScene* scene);
    DiagramScene* diagramScene() const { return m_scene; }
    DiagramTool* tool() const { return m_tool.get(); }

    QSize sizeHint() const override;

    double zoomValue() const { return m_zoom; }
    void zoom(double value);
    void zoom(double value, const QPointF& point);
    // The zoom of a pinch whose total scale factor is `factor` (the pinch
    // started at `pinchStartZoom`).
    void pinchTo(double factor);
    void startPinch() { m_pinchStartZoom = m_zoom; }

    void selectNode(Node* node, SelectionMode mode);
    void selectNodes(const NodeList& nodes, SelectionMode mode);
    void clearSelection();

    LayerLane* laneAtPoint(const QPointF& scenePoint) const;
    void translateViewport(const QPoint& delta);
    void cancelScroll();
    bool isScrolling() const { return m_scrollTimer.isActive(); }
    QPoint scrollStep() const { return QPoint(m_scrollX, m_scrollY); }
    void setActiveLane(LayerLane* lane);
    LayerLane* activeLane() const { return m_activeLane; }
    bool pinHovered() const { return m_pinHover; }
    QColor backgroundColor() const { return m_backgroundColor; }

    // Centring follows selection changes only while both are on; the tool
    // switches following off while it changes the selection itself.
    bool followSelection = true;
    bool autoCenterEnabled = true;
    void autoCenter();

    // The node-kind drag payload: the sender's process id, a count and
    // that many kind ids. False for a payload of another process or one
    // that is damaged (a count larger than the bytes left, a short read);
    // `ids` is then empty.
    static bool readNodeIdPayload(const QByteArray& payload, QList<QByteArray>* ids);

signals:
    void nodeWasSelected(krel::NodePtr node, krel::SelectionMode mode);
    void nodesWereSelected(krel::NodeList nodes, krel::SelectionMode mode);
    void selectionWasCleared();
    void zoomChanged(double value);

public slots:
    void centerOnSelected();
    void centerOnSelectedLanes();
    void selectionChanged(krel::SelectionManager::SelectionData data);
    void frameAll();
    void scrollTimerFired();
    void selectNodeSlot(krel::NodePtr node);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    bool showsGraph() const;
    // Top and bottom of the visible scene area, made integer.
    int visibleTop() const;
    int visibleBottom() const;
    QRect visibleSceneRect() const;
    bool onPinButton(const QPoint& viewPoint) const;
    void checkEdgeScroll(QMouseEvent* event);
    void dropLibraryItems(QDropEvent* event);
    void dropUrls(QDropEvent* event);
    void dropNodeIds(QDropEvent* event);
    static bool acceptsMime(const QMimeData* mime);

    QPixmap m_unpinnedIcon;
    QPixmap m_pinnedIcon;
    QColor m_backgroundColor;
    QBrush m_gridBrush;
    QTimer m_scrollTimer;
    LayerLane* m_activeLane = nullptr;
    DiagramScene* m_scene = nullptr;
    std::unique_ptr<DiagramTool> m_tool;
    int m_scrollX = 0;
    int m_scrollY = 0;
    QPoint m_pressViewPoint;
    int m_pressState = 0;
    QRect m_pinRect;
    double m_pinchStartZoom = 1.0;
    double m_zoom = 1.0;
    bool m_pinHover = false;
};

} // namespace krel::standard
