#pragma once
// Outlines the viewport's scene rectangle, draws the scene's axes where
// they leave it, and offers the rectangle's edges and centre lines to the
// snap manager.
//
// Threading: GUI thread only.

#include "studio/evaluation/snap_source.h"
#include "studio/viewport/viewport_layer.h"

#include <QColor>

#include <memory>

namespace krel {

class SceneFrameLayer : public ViewportLayer, public SnapSource
{
    Q_OBJECT
public:
    static const QByteArray TypeName;

    explicit SceneFrameLayer(QObject* parent = nullptr);
    ~SceneFrameLayer() override;

    void init() override;
    void viewportSceneWillChange(Scene* scene, SceneCache* cache) override;
    void viewportSceneDidChange(Scene* scene, SceneCache* cache) override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;
    void viewportWasZoomed() override;
    void viewportWasResized() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(AbstractParameterModel* model, ParameterLayout* layout) override;
    void removedFromViewport(ViewportController* controller) override;
    void parameterUpdated(unsigned int id, const QVariant& value) override;
    void sceneBoundsDidChange(const bounds_d& bounds) override;
    void addedToViewport(ViewportController* controller) override;

    void snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
