/*
 * Offers a scene's current width and height in two spin boxes and resizes the scene to the chosen
 * values. Accepting the dialog runs acceptDialog, which hands over to the public apply.
 */
#include "studio/gui/scene_resize_dialog.h"

#include "studio/commands/scene_size_undo.h"

#include "studio/document/scene.h"
#include "studio/widgets/krel_spin_box.h"

#include <QFormLayout>

namespace krel {

// The largest side a scene may be given here.
constexpr int kSceneResizeLimit = 16000;

SceneResizeDialog::SceneResizeDialog(Scene* scene, QWidget* parent) : DialogWindow(parent), m_scene(scene)
{
    auto* form = new QFormLayout;
    form->setContentsMargins(10, 10, 10, 10);
    m_width = new KrelSpinBox(this);
    m_height = new KrelSpinBox(this);
    // The range must be set before the values, because a spin box clamps setValue to its current
    // range; QSpinBox starts with a maximum of 99.
    for (KrelSpinBox* box : {m_width, m_height})
        box->setRange(1, kSceneResizeLimit);
    m_width->setValue(scene ? scene->width() : 1);
    m_height->setValue(scene ? scene->height() : 1);
    form->addRow(QStringLiteral("Width"), m_width);
    form->addRow(QStringLiteral("Height"), m_height);
    setContentLayout(form);
    setModal(true);
    setEnableAcceptance(true);
    setMinimumSize(200, 150);
}

SceneResizeDialog::~SceneResizeDialog() = default;

QSpinBox* SceneResizeDialog::widthBox() const
{
    return m_width;
}

QSpinBox* SceneResizeDialog::heightBox() const
{
    return m_height;
}

void SceneResizeDialog::apply()
{
    // The scene is looked up again here, since it may have gone while the dialog was open.
    if (Scene* scene = m_scene.get()) {
        const size_i size(m_width->value(), m_height->value());
        resizeSceneAsOneStep(scene, QStringLiteral("Resize Scene"), [scene, size] { scene->resize(size); });
    }
}

void SceneResizeDialog::acceptDialog()
{
    apply();
}

} // namespace krel
