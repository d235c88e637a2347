#pragma once
// The viewport layer that shows which tool is at work: a hatched frame in
// the tool's frame colour around the edge of the view and the tool's
// one-line feedback in a dark rounded box near the top left corner. Both
// slide in (500 ms) and out (250 ms) with one animated value, the
// deployment, between 0 (nothing shown) and 1 (fully shown). It follows
// the tool manager's signals, so it always reflects the current tool.
//
// Threading: GUI thread only.

#include "studio/viewport/viewport_layer.h"

#include <QBrush>
#include <QMetaObject>
#include <QString>

namespace krel {

class FeedbackOverlay : public ViewportLayer
{
    Q_OBJECT
    Q_PROPERTY(double deployment READ deployment WRITE setDeployment)
public:
    static const QByteArray TypeName;

    explicit FeedbackOverlay(QObject* parent = nullptr);
    ~FeedbackOverlay() override;

    int category() const override;
    void addedToViewport(ViewportController* controller) override;
    void removedFromViewport(ViewportController* controller) override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;

    double deployment() const;
    // Stores the value and redraws the whole viewport.
    void setDeployment(double value);

    QString feedbackText() const { return m_text; }
    double textWidth() const { return m_textWidth; }
    double textHeight() const { return m_textHeight; }
    QBrush hatchBrush() const { return m_brush; }

public slots:
    void toolSetFrameColor(QColor color);
    void toolClearFrameColor();
    void feedbackTextChanged(QString text);
    void beginTemporarySelection();
    void endTemporarySelection();

private:
    void animateTo(double target, int milliseconds, int easing);

    QString m_text;
    double m_deployment = 0.0;
    double m_textWidth = 0.0;
    double m_textHeight = 0.0;
    QBrush m_brush;
    QList<QMetaObject::Connection> m_selectionConnections;
};

} // namespace krel
