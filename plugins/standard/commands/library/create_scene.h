#pragma once
// Opens the create-scene dialog in its vector-scene mode over the first
// window; the scene it delivers is added to the library folder the user
// works in (a new empty project is opened first when none is) and opened
// for editing in an active graph session.
//
// The dialog belongs to the first window. GUI thread only.

#include "plugins/standard/commands/library/base_create_command.h"

namespace krel {
class Scene;
} // namespace krel

namespace krel::standard {

class CreateScene : public BaseCreateCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CreateScene(CommandContainer* container);
    // Opens the dialog and returns at once.
    Result execute(const CommandContext& context) const override;

public slots:
    void dialogFinished(krel::Scene* scene);
};

} // namespace krel::standard
