#pragma once
// The overlay manager panel: the visible layers of the active viewport as
// rows with a check box that switches the layer on and off, the selected
// layer's parameters beside them, and a "Create" menu that adds any
// registered overlay kind to the active viewport. It follows the GUI
// manager's active viewport.
//
// GUI thread only.

#include "studio/gui/panel.h"

#include <QColor>
#include <QPointer>

#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenuBar;
class QScrollArea;
class QVBoxLayout;

namespace krel {
class ParameterLayout;
class ViewportController;
class ViewportLayer;
} // namespace krel

namespace krel::standard {

// One row of the manager: the layer's check box and name on a background
// that marks the selected layer.
class OverlayButton : public QWidget
{
    Q_OBJECT
public:
    explicit OverlayButton(ViewportLayer* layer);
    ~OverlayButton() override;

    ViewportLayer* layer() const { return m_layer; }
    // The layer as the QObject its `destroyed` signal names.
    QObject* layerObject() const { return m_layerObject; }
    QCheckBox* checkBox() const { return m_checkBox; }
    QLabel* label() const { return m_label; }
    QColor backgroundColor() const { return m_backgroundColor; }

    void setLayerEnabled(bool enabled);
    void setBackgroundColor(const QColor& color);

signals:
    void selectLayer(krel::ViewportLayer* layer);

public slots:
    void layerToggled();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ViewportLayer* m_layer = nullptr;
    QObject* m_layerObject = nullptr;
    QCheckBox* m_checkBox = nullptr;
    QLabel* m_label = nullptr;
    QColor m_backgroundColor = QColor(Qt::transparent);
};

class OverlayManager : public Panel
{
    Q_OBJECT
public:
    static const QByteArray PanelId;

    OverlayManager();
    ~OverlayManager() override;

    void init() override;
    void buildMenu(QMenuBar* menubar) override;

    void setViewport(ViewportController* viewport);
    void addLayer(ViewportLayer* layer, ViewportLayer* before);
    void removeLayer(ViewportLayer* layer);
    void clear();
    OverlayButton* buttonForLayer(ViewportLayer* layer) const;

    ViewportController* viewport() const;
    ViewportLayer* selectedLayer() const { return m_selectedLayer; }
    const std::vector<OverlayButton*>& rows() const { return m_rows; }
    ParameterLayout* parameterLayout() const { return m_parameterLayout; }
    QScrollArea* scrollArea() const { return m_scrollArea; }

public slots:
    void layerMenuCreate(QAction* action);
    void selectLayer(krel::ViewportLayer* layer);
    void viewportLayerAdded(krel::ViewportLayer* layer, krel::ViewportLayer* before);
    void viewportLayerRemoved(krel::ViewportLayer* layer);
    void activeViewportChanged(krel::ViewportController* viewport);
    void enableChanged(krel::ViewportLayer* layer);
    void layerDeleted(QObject* object);

private:
    void disconnectLayer(ViewportLayer* layer);
    void removeRow(OverlayButton* row);
    void clearParameters();

    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_rowContainer = nullptr;
    QVBoxLayout* m_rowLayout = nullptr;
    // Cleared when the controller goes away before the panel.
    QPointer<ViewportController> m_viewport;
    ViewportLayer* m_selectedLayer = nullptr;
    std::vector<OverlayButton*> m_rows;
    ParameterLayout* m_parameterLayout = nullptr;
};

} // namespace krel::standard
