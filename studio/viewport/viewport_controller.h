#pragma once
// The model behind one viewport: its layers, the shown scene cache and the
// view state.
//
// Scaffolding: this least version keeps only the host widget and the view
// transform (scene to viewport pixels) that the host hands in; the layer
// stack, scale, offset, units and input dispatch come with the viewport.
//
// Threading: GUI thread only.

#include "kernel/geometry/trans_affine.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace krel {

class ViewportController : public QObject
{
    Q_OBJECT
public:
    explicit ViewportController(QWidget* widget);
    ~ViewportController() override;

    QWidget* widget() const;

    void setTransform(const trans_affine& transform);
    trans_affine transform() const;

private:
    QPointer<QWidget> m_widget;
    trans_affine m_transform;
};

} // namespace krel
