#include "studio/gui/application.h"

#include "studio/core/help_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/core/windows_updater.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/gui/alert_pop_over.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/text_input_pop_over.h"
#include "studio/tools/tool_feedback_info.h"

#include <QProcess>

namespace krel {

namespace {

KrelCore* app()
{
    return KrelCore::instance();
}

} // namespace

namespace core {

void setNodeSelection(const QList<Node*>& nodes, SelectionMode mode)
{
    app()->selection()->setSelection(nodes, mode);
}

void setNodeSelection(Node* node, SelectionMode mode)
{
    app()->selection()->setSelection(node, mode);
}

void clearNodeSelection()
{
    app()->selection()->clearSelection();
}

void clearComponentSelection()
{
    app()->selection()->clearComponentSelection();
}

QList<Node*> nodeSelection()
{
    return app()->selection()->currentNodeSelection();
}

Component selectionMode()
{
    return app()->selection()->selectionMode();
}

void showHint(const HelpHint& hint)
{
    // Widgets give hints also where no application object runs (a dialog
    // shown on its own).
    if (HelpManager* help = app() ? app()->help() : nullptr)
        help->setHint(hint);
}

void clearHint()
{
    if (HelpManager* help = app() ? app()->help() : nullptr)
        help->clearHint();
}

void obscureAllExcept(const QList<QByteArray>& panelIds)
{
    if (GuiManager* gui = app() ? app()->gui() : nullptr)
        gui->obscureAllExcept(panelIds);
}

void setIsObscured(bool obscured)
{
    if (GuiManager* gui = app() ? app()->gui() : nullptr)
        gui->setIsObscured(obscured);
}

NodeCache* cacheForNode(Node* node, bool search, bool create)
{
    return app()->cacheManager()->cacheForNode(node, search, create);
}

Project* project()
{
    return app()->project();
}

Library* library()
{
    Project* open = app()->project();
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

void promptText(const QString& title, const QString& text, std::function<void(QString)> callback,
                QWidget* parent)
{
    auto* popOver = new TextInputPopOver(title, text, std::move(callback), parent);
    popOver->show();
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

// Updating restarts the application, so this part of the Windows updater
// lives with the application object.
void WindowsUpdater::update()
{
    auto run = [this] {
        QProcess::startDetached(m_toolPath, {QStringLiteral("--su"), QStringLiteral("--al")});
        if (auto* core = KrelCore::instance())
            core->quitApplication();
    };
    KrelCore* core = KrelCore::instance();
    if (core && core->project()) {
        core::confirm(QStringLiteral("Updating requires Brevancor to restart. Do you want to continue?"),
                      {DialogButtonType::Yes, DialogButtonType::No},
                      [run](DialogButtonType answer) {
                          if (answer == DialogButtonType::Yes)
                              run();
                      },
                      nullptr);
        return;
    }
    run();
}

} // namespace krel
