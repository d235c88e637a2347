/*
 * Shows the dialog for a new vector scene and passes the scene it delivers to addAndOpenScene();
 * the two halves are joined only by the sceneCreated signal.
 */
#include "plugins/standard/commands/library/create_scene.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/gui/krel_core.h"
#include "studio/gui/create_scene_dialog.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/main_window.h"

namespace krel::standard {

const QByteArray CreateScene::IdType = QByteArrayLiteral("krel.plugin.command.library.create_scene");

CreateScene::CreateScene(CommandContainer* container) : BaseCreateCommand(container, IdType) {}

Command::Result CreateScene::execute(const CommandContext&) const
{
    KrelCore* core = KrelCore::instance();
    GuiManager* gui = core ? core->gui() : nullptr;
    // Null without a gui; the dialog then has no parent.
    QWidget* parent = gui ? gui->windowAtIndex(0) : nullptr;
    auto* dialog = new CreateSceneDialog(CreateSceneDialog::Vector, parent);
    connect(dialog, &CreateSceneDialog::sceneCreated, this, &CreateScene::dialogFinished);
    dialog->show();
    dialog->activateWindow();
    return Acted;
}

// Called after execute() has returned, so it can use nothing from that call's context.
void CreateScene::dialogFinished(Scene* scene)
{
    addAndOpenScene(scene);
}

} // namespace krel::standard
