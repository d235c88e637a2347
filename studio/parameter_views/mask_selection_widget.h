#pragma once
// A numbered grid of cells, one per index below the maximum, in which index
// ranges are picked with the mouse: a press selects its cell alone, a drag
// selects the range between the pressed cell and the one under the mouse
// (either way round), and the release reports the selection once. Indexes
// at or above the maximum do not exist: they are never selected.
//
// Threading: GUI thread only.

#include <QVector>
#include <QWidget>

namespace krel {

class MaskSelectionWidget : public QWidget
{
    Q_OBJECT
public:
    enum SelectMode : int { Add = 0, Toggle = 1, Replace = 2 };

    explicit MaskSelectionWidget(QWidget* parent = nullptr);
    ~MaskSelectionWidget() override;

    int maximum() const { return m_maximum; }
    int columns() const { return m_columns; }
    int hoveredIndex() const { return m_hoverIndex; }
    QSize cellSize() const { return QSize(m_cellWidth, m_cellHeight); }

    void setMaximum(int maximum);
    // The index of the cell under a point; it may lie at or above the
    // maximum.
    int pointToIndex(QPoint point) const;
    QVector<unsigned int> selectedIndices() const;
    void setSelectedIndices(const QVector<unsigned int>& indices);
    void toggleIndex(unsigned int index);
    void selectRange(unsigned int first, unsigned int last, SelectMode mode);
    void setHoverIndex(int index);

signals:
    void hoverIndex(int index);
    void indexSelected(uint index);
    void indexDeselected(uint index);
    void indexToggled(uint index);
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void resetFlags();

    QVector<bool> m_selected;
    QVector<bool> m_pressSnapshot;
    int m_anchor = -1;
    int m_maximum = 0;
    int m_hoverIndex = -1;
    int m_columns = 10;
    int m_rows = 3;
    int m_cellHeight = 20;
    int m_cellWidth = 20;
};

} // namespace krel
