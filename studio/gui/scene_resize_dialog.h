#pragma once
// The dialog behind a scene's "Resize Scene" button: it asks for a width
// and height and applies them with `Scene::resize` when accepted. Its
// buttons close it; whoever opened it decides whether closing deletes it.
//
// Threading: GUI thread only.

#include "studio/parameters/model_pointer.h"
#include "studio/widgets/dialog_window.h"

class QSpinBox;

namespace krel {

class KrelSpinBox;
class Scene;

class SceneResizeDialog : public DialogWindow
{
    Q_OBJECT
public:
    explicit SceneResizeDialog(Scene* scene, QWidget* parent = nullptr);
    ~SceneResizeDialog() override;

    QSpinBox* widthBox() const;
    QSpinBox* heightBox() const;
    // Resizes the scene to the values shown; without a scene (or once it
    // is gone) nothing.
    void apply();

protected:
    void acceptDialog() override;

private:
    ModelPointer<Scene> m_scene;
    KrelSpinBox* m_width = nullptr;
    KrelSpinBox* m_height = nullptr;
};

} // namespace krel
