#pragma once
// The pen tool's gizmo layer: records the samples of each drag (position
// in scene coordinates, tablet pressure, rotation and tilt, time since the
// press), rebuilds and paints a preview of the stroke on every move, and
// at the release hands the stroke to its tool through `commitLayer`. The
// preview stays until the viewport's cache is next clean, so the committed
// node's own picture replaces it without a gap.
//
// Threading: GUI thread only.

#include "studio/commands/stroke_data.h"
#include "studio/viewport/viewport_layer.h"

#include "kernel/graphic/graphic.h"

#include <QElapsedTimer>
#include <QPainterPath>
#include <QPointer>
#include <QVector>

namespace krel::shapes {

class VirudiPenTool;

class VirudiPenPreviewOverlay : public ViewportLayer
{
    Q_OBJECT
public:
    static const QByteArray ViewportLayerId;

    explicit VirudiPenPreviewOverlay(VirudiPenTool* tool);
    ~VirudiPenPreviewOverlay() override;

    const QVector<StrokeData>& strokes() const { return m_samples; }
    const Graphic& preview() const { return m_preview; }
    const QPainterPath& path() const { return m_path; }
    bool isDrawing() const { return m_drawing; }
    // Whether the overlay waits for the viewport's cache to become clean.
    bool isWaitingForCache() const { return m_listening; }

    bool isInteractive() const override;
    int category() const override;
    Color fillColor() const override;
    QCursor cursor(CursorStyle style) const override;
    int mousePressEvent(ViewportMouseEvent* event) override;
    int mouseMoveEvent(ViewportMouseEvent* event) override;
    int mouseReleaseEvent(ViewportMouseEvent* event) override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void addedToViewport(ViewportController* controller) override;
    void removedFromViewport(ViewportController* controller) override;
    void sceneBoundsDidChange(const bounds_d& bounds) override;
    void viewportWasZoomed() override;
    void enterEvent(ViewportMouseEvent* event) override;
    void leaveEvent() override;

    // Rebuilds the preview graphic and the raw path from the samples.
    void remakePreview();

signals:
    void commitLayer(krel::shapes::VirudiPenPreviewOverlay* overlay);

public slots:
    void updateTool();

private:
    void appendSample(ViewportMouseEvent* event, qint32 time);
    void commitStroke();
    void stopListening();
    void fitToScene();

    QPointer<VirudiPenTool> m_tool;
    QVector<StrokeData> m_samples;
    Graphic m_preview;
    QPainterPath m_path;
    QElapsedTimer m_timer;
    bool m_drawing = false;
    // The cache listened to after a commit, until it reports clean.
    SceneCache* m_listenedCache = nullptr;
    bool m_listening = false;
};

} // namespace krel::shapes
