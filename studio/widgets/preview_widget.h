#pragma once
// The page preview of the create-scene dialog: the new scene drawn as a
// page of its aspect ratio with its background, a sample artwork fitted in
// and recoloured in the port colour of the scene's kind (a raster look is
// rendered small and shown enlarged, so its pixels show as blocks), fields
// for width and height on its dimension lines, a button that swaps them and
// the nine anchors of which the chosen one is the scene's alignment.
//
// Threading: GUI thread only; the artwork is rendered inside `updateRect`.

#include "kernel/geometry/primitives.h"
#include "kernel/raster/color.h"
#include "studio/parameters/unit_manager.h"

#include <QPainterPath>
#include <QRect>
#include <QVector>
#include <QWidget>

#include <memory>

class QPushButton;

namespace krel {

class CleanDoubleSpinBox;
class Graphic;
class Raster;
struct SceneAlignment;

class PreviewWidget : public QWidget
{
    Q_OBJECT
public:
    // Where the sample artwork is read from, once, at construction.
    static const char* const ArtworkPath;
    // Distance below which a press or hover meets an anchor.
    static constexpr double AnchorRadius = 4.0;

    PreviewWidget();
    ~PreviewWidget() override;

    QSize sizeHint() const override { return QSize(360, 360); }

    // In the current unit.
    size_base<double> sceneSize() const { return m_sceneSize; }
    void setSceneSize(const size_base<double>& size);
    // Keeps the numbers; only the conversions of later unit changes follow.
    void setDpi(int dpi);
    int dpi() const { return m_dpi; }
    // Converts the shown numbers into the new unit.
    void setUnit(Unit unit);
    Unit unit() const { return m_unit; }
    void setIsRaster(bool raster);
    bool isRaster() const { return m_isRaster; }
    void setAlignment(const SceneAlignment& alignment);
    SceneAlignment alignment() const;
    void setColor(const Color& color);
    Color color() const { return m_color; }
    void setTransparent(bool transparent);
    bool transparent() const { return m_transparent; }

    // Lays the page out for the widget's size and renders the artwork.
    void updateRect();

    QRect page() const { return m_page; }
    QVector<QPoint> anchors() const { return m_anchors; }
    const Raster* previewRaster() const { return m_raster.get(); }
    bool hasArtwork() const { return m_graphic != nullptr; }
    CleanDoubleSpinBox* widthField() const { return m_widthField; }
    CleanDoubleSpinBox* heightField() const { return m_heightField; }
    QPushButton* transposeButton() const { return m_transpose; }

signals:
    void previewEdited();

public slots:
    void editComplete();
    void transposeClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int anchorAt(const QPoint& position) const;
    void renderArtwork(int width, int height, bool inset);

    std::unique_ptr<Raster> m_raster;
    std::unique_ptr<Graphic> m_graphic;
    QPainterPath m_dimensions;
    CleanDoubleSpinBox* m_widthField = nullptr;
    CleanDoubleSpinBox* m_heightField = nullptr;
    QPushButton* m_transpose = nullptr;
    qint32 m_alignment = 0;
    QVector<QPoint> m_anchors;
    Color m_color;
    QRect m_page;
    size_base<double> m_sceneSize{100.0, 100.0};
    int m_dpi = 72;
    bool m_isRaster = false;
    bool m_transparent = false;
    Unit m_unit = Pixel;
};

} // namespace krel
