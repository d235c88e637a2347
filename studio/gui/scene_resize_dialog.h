#pragma once
// The non-modal dialog behind a scene's "Resize Scene" button: it asks for
// a width and height and applies them with `Scene::resize`.
//
// Scaffolding: a least version; anchoring and units come with the GUI
// shell's dialogs.

#include <QDialog>

class QSpinBox;

namespace krel {

class Scene;

class SceneResizeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SceneResizeDialog(Scene* scene, QWidget* parent = nullptr);

    QSpinBox* widthBox() const { return m_width; }
    QSpinBox* heightBox() const { return m_height; }
    // Resizes the scene to the values shown.
    void apply();

private:
    Scene* m_scene = nullptr;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
};

} // namespace krel
