#pragma once
// Picks one of the nine anchors of a scene (corners, edge midpoints,
// centre) from a small square diagram: the point that stays fixed when the
// scene is resized.

#include "studio/document/scene.h"

#include <QRect>
#include <QVector>
#include <QWidget>

namespace krel {

class AlignmentWidget : public QWidget
{
    Q_OBJECT
public:
    // One anchor: its square and the alignment it stands for.
    struct RectData
    {
        RectData() = default;
        RectData(const QPoint& center, const QSize& size, const SceneAlignment& alignment);
        QRect rect;
        SceneAlignment alignment;
    };

    explicit AlignmentWidget(QWidget* parent = nullptr);

    SceneAlignment alignment() const { return m_alignment; }
    void setAlignment(const SceneAlignment& alignment);

    QVector<RectData> anchors() const { return m_anchors; }
    QRect gridRect() const { return m_grid; }

    QSize sizeHint() const override { return QSize(60, 60); }

signals:
    void alignmentUpdated(krel::SceneAlignment alignment);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QVector<RectData> m_anchors;
    QRect m_grid;
    SceneAlignment m_alignment;
};

} // namespace krel
