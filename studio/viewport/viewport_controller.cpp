#include "studio/viewport/viewport_controller.h"

namespace krel {

ViewportController::ViewportController(QWidget* widget) : QObject(nullptr), m_widget(widget) {}

ViewportController::~ViewportController() = default;

QWidget* ViewportController::widget() const
{
    return m_widget;
}

void ViewportController::setTransform(const trans_affine& transform)
{
    m_transform = transform;
}

trans_affine ViewportController::transform() const
{
    return m_transform;
}

} // namespace krel
