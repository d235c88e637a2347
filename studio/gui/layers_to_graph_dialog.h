#pragma once
// Turns layers of a scene into a scene of their own: the layers, with
// their descendant layers and nodes, move into a new raster or vector
// scene, and a new instance node in the active graph shows that scene,
// either embedded in the instance or through a new library item. The
// dialog remembers the last accepted choices and deletes itself when
// accepted or rejected.
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"
#include "studio/widgets/dialog_window.h"

#include <QList>

#include <memory>

class QPushButton;

namespace krel {

class ButtonGroup;
class InstanceNode;
class KrelLineEdit;
class Layer;
class Node;
class Scene;

class LayersToGraphDialog : public DialogWindow
{
    Q_OBJECT
public:
    // `layers` must hold at least one layer.
    LayersToGraphDialog(const QList<Layer*>& layers, QWidget* parent = nullptr);
    ~LayersToGraphDialog() override;

    // The instance node made on Accept; null before.
    Node* instance() const;
    // The scene made on Accept; null before.
    Scene* createdScene() const;

    KrelLineEdit* nameEdit() const;
    ButtonGroup* typeGroup() const;
    QPushButton* trimButton() const;
    QPushButton* libraryButton() const;

protected:
    void acceptDialog() override;
    void rejectDialog() override;
    // The layer's bounds with its descendants, in scene coordinates, from
    // the source scene's evaluation cache; invalid without a cache.
    virtual bounds_d layerBounds(Layer* layer) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
