#pragma once
// The backdrop of the scene rectangle: a checkerboard of two colours (so
// that transparent parts of the picture show as such) or a plain colour,
// painted through a tiled brush built once per settings change.
//
// Threading: GUI thread only.

#include "studio/viewport/viewport_layer.h"

#include <QColor>
#include <QPixmap>

#include <memory>

namespace krel {

class BackgroundLayer : public ViewportLayer
{
    Q_OBJECT
public:
    static const QByteArray TypeName;

    explicit BackgroundLayer(QObject* parent = nullptr);
    ~BackgroundLayer() override;

    void init() override;
    int category() const override;
    void viewportSceneDidChange(Scene* scene, SceneCache* cache) override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(AbstractParameterModel* model, ParameterLayout* layout) override;
    void parameterUpdated(unsigned int id, const QVariant& value) override;
    void sceneBoundsDidChange(const bounds_d& bounds) override;

    QPixmap tile() const;
    QColor colorA() const;
    QColor colorB() const;
    int mode() const;
    int size() const;

private:
    void buildTile();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
