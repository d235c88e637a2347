#pragma once
// Shows the guides of the viewport's scene, lets the user drag or turn an
// existing guide (once unlocked) and offers the guides to the snap manager
// as snap lines.
//
// Threading: GUI thread only.

#include "studio/evaluation/snap_source.h"
#include "studio/viewport/viewport_layer.h"

#include <QColor>

#include <memory>

namespace krel {

class ViewportGuide;

class GuideLayer : public ViewportLayer, public SnapSource
{
    Q_OBJECT
public:
    static const QByteArray TypeName;

    explicit GuideLayer(QObject* parent = nullptr);
    ~GuideLayer() override;

    void init() override;
    bool contains(const point_i& point) const override;
    bool isInteractive() const override;
    int category() const override;
    int mousePressEvent(ViewportMouseEvent* event) override;
    int mouseDoubleClickEvent(ViewportMouseEvent* event) override;
    int mouseMoveEvent(ViewportMouseEvent* event) override;
    int mouseReleaseEvent(ViewportMouseEvent* event) override;
    int hoverEnterEvent(ViewportMouseEvent* event) override;
    int hoverMoveEvent(ViewportMouseEvent* event) override;
    int hoverLeaveEvent(ViewportMouseEvent* event) override;
    void viewportSceneWillChange(Scene* scene, SceneCache* cache) override;
    void viewportSceneDidChange(Scene* scene, SceneCache* cache) override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(AbstractParameterModel* model, ParameterLayout* layout) override;
    void removedFromViewport(ViewportController* controller) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void parameterUpdated(unsigned int id, const QVariant& value) override;
    void addedToViewport(ViewportController* controller) override;

    void snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller) override;

    // The guide under the view point, or null (always null while locked).
    ViewportGuide* guideAt(const point_i& point) const;
    ViewportGuide* activeGuide() const;
    bool isLocked() const;
    QColor color() const;
    int width() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
