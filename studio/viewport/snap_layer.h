#pragma once
// Shows what the last snap caught: a thin line along every line the point
// snapped to, a segment to the reference of bounds and point snaps, and a
// small square on the snapped point. Driven by the snap manager's signals.
//
// Threading: GUI thread only; the connections are direct.

#include "studio/evaluation/snap_source.h"
#include "studio/viewport/viewport_layer.h"

#include <QVector>

#include <memory>

namespace krel {

class SnapManager;

class SnapLayer : public ViewportLayer
{
    Q_OBJECT
public:
    static const QByteArray TypeName;

    explicit SnapLayer(QObject* parent = nullptr);
    ~SnapLayer() override;

    void init() override;
    int category() const override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;
    void removedFromViewport(ViewportController* controller) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void addedToViewport(ViewportController* controller) override;

    const QVector<SnapResult>& snaps() const;
    point_f markerPoint() const;

public slots:
    void snapped(krel::point_d pt, const krel::SnapManager* manager);
    void snapCleared();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
