#include "studio/core/core.h"

#include "studio/core/help_manager.h"
#include "studio/core/icon_factory.h"
#include "studio/core/krel_core.h"
#include "studio/core/localization.h"
#include "studio/core/settings.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/gui/gui_manager.h"
#include "studio/tools/tool_feedback_info.h"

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
    app()->help()->setHint(hint);
}

void clearHint()
{
    app()->help()->clearHint();
}

NodeCache* cacheForNode(Node* node, bool search, bool create)
{
    return app()->cacheManager()->cacheForNode(node, search, create);
}

QString languageCode()
{
    return app()->localization()->languageCode();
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

Settings* settings()
{
    return app()->settings();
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

QVariant applicationSetting(const QByteArray& key, const QVariant& fallback)
{
    return app()->settings()->getValue(key, fallback);
}

void setApplicationSetting(const QByteArray& key, const QVariant& value)
{
    app()->settings()->setValue(key, value);
}

// Before the application object exists (tools, tests) an id stands for
// itself, as an id without a translation does.
QString translateString(const QByteArray& id)
{
    return app() ? app()->localization()->translateString(id) : QString::fromUtf8(id);
}

QString translate(Translation index)
{
    return app()->localization()->translateIndex(index);
}

QStringList translateStringList(const QByteArray& id)
{
    return app()->localization()->translateStringList(id);
}

QIcon createIcon(const QByteArray& id, const QSize& size)
{
    return app()->icons()->createIcon(id, size);
}

QPixmap createPixmapIcon(const QByteArray& id, const QSize& size)
{
    return app()->icons()->createPixmap(id, size);
}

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
