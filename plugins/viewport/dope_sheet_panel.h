#pragma once
// The dope sheet "krel.panel.dope-sheet": one row per keyed parameter of
// the selected nodes, named on the left, its keys as diamonds over a frame
// ruler that spans the scene's frame range and marks the current frame as
// the time panel does. A click on a key goes to its frame and selects it;
// dragging it to another frame moves it there, Delete removes it, each one
// undo step. A click on a row's name chooses that parameter for the curve
// editor.
//
// Threading: GUI thread only.

#include "plugins/viewport/key_panel.h"
#include "plugins/viewport/keyed_parameters.h"

#include <QWidget>

namespace krel {
namespace viewport {

class DopeSheetView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int NameWidth = 160;
    static constexpr int RulerHeight = 24;
    static constexpr int RowHeight = 22;
    static constexpr int Margin = 10;

    explicit DopeSheetView(QWidget* parent = nullptr);

    // The frame range the ruler spans: the controller's, at least one frame.
    double firstFrame() const;
    double lastFrame() const;
    // Where a key of a row shows, and the frame under a horizontal position.
    QPoint keyPosition(int row, double frame) const;
    double frameAt(int x) const;
    QVector<KeyedParameter> rows() const { return selectedKeyedParameters(); }

    bool hasSelectedKey() const { return selectedRow() >= 0; }
    // The row that shows the selected key's parameter now, -1 without one.
    int selectedRow() const;
    double selectedFrame() const { return m_selectedFrame; }
    // Removes the selected key; false when none is selected.
    bool deleteSelectedKey();

    QSize sizeHint() const override { return QSize(560, 200); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The row and key frame under a point; false when there is no key.
    bool keyAt(const QPoint& point, int* row, double* frame) const;
    int rowAt(int y) const;

    // The selected key is held by its parameter, not by its row: rows come
    // and go with the selection and with other parameters' tracks.
    KeyedParameter m_selected;
    double m_selectedFrame = 0.0;
    bool m_dragging = false;
    bool m_moved = false;
    QPoint m_pressPosition;
    double m_dragFrame = 0.0;
};

class DopeSheetPanel : public KeyPanel
{
    Q_OBJECT
public:
    static const QByteArray PanelId;
    explicit DopeSheetPanel(QWidget* parent = nullptr);

    DopeSheetView* view() const { return m_view; }
    bool panelKeyPress(QKeyEvent* event) override;

protected:
    void refresh() override;

private:
    DopeSheetView* m_view = nullptr;
};

} // namespace viewport
} // namespace krel
