#pragma once
// The service functions through which every part of the application
// reaches the application object's managers and the common pop-overs.

#include "kernel/geometry/component.h"
#include "studio/core/localization.h"
#include "studio/document/selection_manager.h"
#include "studio/gui/dialog_pop_over.h"

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QWidget;

namespace krel {

struct HelpHint;
class Library;
class Node;
class NodeCache;
class Project;
class Settings;

namespace core {

void setNodeSelection(const QList<Node*>& nodes, SelectionMode mode);
void setNodeSelection(Node* node, SelectionMode mode);
void clearNodeSelection();
void clearComponentSelection();
QList<Node*> nodeSelection();
Component selectionMode();
void showHint(const HelpHint& hint);
void clearHint();
NodeCache* cacheForNode(Node* node, bool search, bool create);
QString languageCode();
Project* project();
Library* library();
Settings* settings();

// Show the question and return at once; the callback receives the answer.
void confirm(const QString& message, const QVector<DialogButtonType>& buttons,
             std::function<void(DialogButtonType)> callback, QWidget* parent);
void alert(const QString& message, std::function<void()> callback, QWidget* parent);
void alert(const QString& message, QWidget* parent);
void promptText(const QString& title, const QString& text, std::function<void(QString)> callback,
                QWidget* parent);

} // namespace core

QVariant applicationSetting(const QByteArray& key, const QVariant& fallback = QVariant());
void setApplicationSetting(const QByteArray& key, const QVariant& value);
QString translateString(const QByteArray& id);
QString translate(Translation index);
QStringList translateStringList(const QByteArray& id);
QIcon createIcon(const QByteArray& id, const QSize& size);
QPixmap createPixmapIcon(const QByteArray& id, const QSize& size);
void CreateToolFeedback(const QString& text);
void CreateToolFeedback(const QString& title, const QString& text);
void CreateToolFeedback(const QStringList& titles, const QStringList& texts);
void ClearToolFeedback();

} // namespace krel
