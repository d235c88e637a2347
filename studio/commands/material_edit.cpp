// The settings' material edit and the default material applied to the
// selected nodes. They live with the undo system because they need the
// selection, the nodes and the undo manager, all above the settings' own
// floor; the settings reach them through what this file installs when the
// library loads.

#include "studio/commands/undo_manager.h"
#include "studio/core/event_dispatcher.h"
#include "studio/core/settings.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/parameter.h"

#include <QList>
#include <QVariant>

namespace krel {

namespace {

const QByteArray MaterialEditListenerKey = QByteArrayLiteral("MaterialEdit");

const QList<Node*>* materialEditSelection()
{
    UndoManager* undo = UndoManager::current();
    SelectionManager* selection = undo ? undo->selectionManager() : nullptr;
    return selection ? &selection->currentNodeSelection() : nullptr;
}

// The nodes a material change reaches: a selected node that takes a
// material, else the layer of a selected scene member, else nothing. A
// layer reached through several members is listed once for each.
QList<Node*> materialEditTargets(const QList<Node*>& selection)
{
    QList<Node*> targets;
    for (Node* node : selection) {
        if (!node)
            continue;
        Node* chosen = node;
        const int attributes = node->attributes();
        if (!(attributes & Node::TakesMaterial) && !(attributes & Node::LayerAttribute)
            && (attributes & Node::SceneNodeAttribute))
            chosen = node->layer();
        if (chosen && (chosen->attributes() & Node::TakesMaterial))
            targets.append(chosen);
    }
    return targets;
}

QList<Node*> materialEditUnique(const QList<Node*>& nodes)
{
    QList<Node*> unique;
    for (Node* node : nodes)
        if (!unique.contains(node))
            unique.append(node);
    return unique;
}

} // namespace

// The targets of an open edit. Each target is watched, so a node deleted
// while the edit is open (the pop-over does not keep the keyboard from the
// main window) leaves the list instead of being written to.
struct Settings::MaterialEdit : public IEventListener
{
    QList<Node*> targets;
    // Edits opened while one is open join it: a pop-over that replaces
    // another begins its edit before the old one ends its own.
    int depth = 1;

    void watch()
    {
        for (Node* node : materialEditUnique(targets))
            node->addEventListener(this, MaterialEditListenerKey);
    }

    void release()
    {
        for (Node* node : materialEditUnique(targets))
            node->removeEventListener(this);
        targets.clear();
    }

    void receiveEvent(int code, void* sender, void*, void*) override
    {
        if (code != ModelWillBeDestroyed)
            return;
        for (int i = 0; i < targets.size(); ++i) {
            if (static_cast<AbstractParameterModel*>(targets.at(i)) != sender)
                continue;
            targets.at(i)->removeEventListener(this);
            targets.removeAt(i--);
        }
    }
};

namespace {

void openMaterialEdit(Settings::MaterialEdit*& edit)
{
    if (edit) {
        ++edit->depth;
        return;
    }
    edit = new Settings::MaterialEdit;
    if (const QList<Node*>* selection = materialEditSelection())
        edit->targets = materialEditTargets(*selection);
    edit->watch();
    if (UndoManager* undo = UndoManager::current())
        undo->startParameterCapture(materialEditUnique(edit->targets));
}

void closeMaterialEdit(Settings::MaterialEdit*& edit)
{
    if (!edit)
        return;
    if (--edit->depth > 0)
        return;
    if (UndoManager* undo = UndoManager::current())
        undo->endCapture();
    edit->release();
    delete edit;
    edit = nullptr;
}

void applyMaterialToTargets(Settings::MaterialEdit* edit, const Material& material)
{
    const QList<Node*>* selection = materialEditSelection();
    if (!selection || selection->isEmpty())
        return;
    const QList<Node*> targets = edit ? edit->targets : materialEditTargets(*selection);
    const QVariant value = QVariant::fromValue(material);
    for (Node* node : targets) {
        const QList<Parameter*> parameters = node->parameters();
        for (Parameter* parameter : parameters)
            if (parameter->parameterType() == DataMaterial)
                node->setParameterValue(parameter->id(), value);
    }
}

const bool materialEditingInstalled = [] {
    Settings::MaterialEditing editing;
    editing.begin = &openMaterialEdit;
    editing.end = &closeMaterialEdit;
    editing.apply = &applyMaterialToTargets;
    Settings::installMaterialEditing(editing);
    return true;
}();

} // namespace

} // namespace krel
