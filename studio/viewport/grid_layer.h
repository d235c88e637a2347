#pragma once
// A rectangular grid of one-pixel lines over the whole view, offered to
// the snap manager as snap lines. The drawn spacing coarsens or refines
// with the zoom; snapping always keeps the configured cell.
//
// Threading: GUI thread only.

#include "studio/evaluation/snap_source.h"
#include "studio/viewport/viewport_layer.h"

#include <QColor>

#include <memory>

namespace krel {

class GridLayer : public ViewportLayer, public SnapSource
{
    Q_OBJECT
public:
    static const QByteArray TypeName;

    explicit GridLayer(QObject* parent = nullptr);
    ~GridLayer() override;

    void init() override;
    int category() const override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(AbstractParameterModel* model, ParameterLayout* layout) override;
    void removedFromViewport(ViewportController* controller) override;
    void parameterUpdated(unsigned int id, const QVariant& value) override;
    void addedToViewport(ViewportController* controller) override;

    void snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller) override;

    point_d gridSize() const;
    point_d offset() const;
    double tolerance() const;
    QColor color() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
