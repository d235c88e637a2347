/*
 * Puts pop-overs on screen, passes tool feedback to the GUI manager and hooks two functions into
 * the layers below. The hooks, a text prompt and an update restart, are installed by constants
 * initialised when the library loads. The functions that show a pop-over return at once and the
 * answer arrives later through the callback, so a callback must not hold references to the
 * caller's locals.
 */
#include "studio/gui/application.h"

#include "studio/core/windows_updater.h"
#include "studio/document/project.h"
#include "studio/gui/alert_pop_over.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/gui/text_input_pop_over.h"
#include "studio/tools/tool_feedback_info.h"

#include <functional>

namespace krel {

namespace {

KrelCore* app()
{
    return KrelCore::instance();
}

void showTextPrompt(const QString& title, const QString& text, std::function<void(QString)> callback,
                    QWidget* parent)
{
    auto* popOver = new TextInputPopOver(title, text, std::move(callback), parent);
    popOver->show();
}

// The prompt needs no application object, so it is there as soon as the
// library is loaded, as the kind table is.
const bool textPromptInstalled = [] {
    core::installTextPrompt(&showTextPrompt);
    return true;
}();

// Updating restarts the application: with a project open the person is
// asked first; the application object quits once the tool is started.
void restartForUpdate(std::function<void()> startTool)
{
    // Holds its own copy of startTool, as the answer may come long after this function has
    // returned.
    auto run = [startTool] {
        startTool();
        if (auto* core = KrelCore::instance())
            core->quitApplication();
    };
    // With no application object or no open project there is nothing to ask about, and the tool
    // starts at once.
    if (KrelCore::instance() && Project::current()) {
        core::confirm(QStringLiteral("Updating requires Brevancor to restart. Do you want to continue?"),
                      {DialogButtonType::Yes, DialogButtonType::No},
                      [run](DialogButtonType answer) {
                          // Any other answer leaves things as they are: the tool is not started
                          // and the application does not quit.
                          if (answer == DialogButtonType::Yes)
                              run();
                      },
                      nullptr);
        return;
    }
    run();
}

const bool updateRestartInstalled = [] {
    WindowsUpdater::installRestart(&restartForUpdate);
    return true;
}();

} // namespace

namespace core {

Library* library()
{
    // Read once, so the null check and the call concern the same project.
    Project* open = Project::current();
    return open ? open->library() : nullptr;
}

void confirm(const QString& message, const QVector<DialogButtonType>& buttons,
             std::function<void(DialogButtonType)> callback, QWidget* parent)
{
    auto* popOver = new DialogPopOver(message, buttons, std::move(callback), parent);
    popOver->show();
}

void alert(const QString& message, std::function<void()> callback, QWidget* parent)
{
    auto* popOver = new AlertPopOver(message, std::move(callback), parent);
    popOver->show();
}

void alert(const QString& message, QWidget* parent)
{
    alert(message, [] {}, parent);
}

} // namespace core

void CreateToolFeedback(const QString& text)
{
    app()->gui()->toolFeedback()->setText(text);
}

void CreateToolFeedback(const QString& title, const QString& text)
{
    app()->gui()->toolFeedback()->setText(title, text);
}

void CreateToolFeedback(const QStringList& titles, const QStringList& texts)
{
    app()->gui()->toolFeedback()->setText(titles, texts);
}

void ClearToolFeedback()
{
    app()->gui()->clearToolFeedback();
}

} // namespace krel
