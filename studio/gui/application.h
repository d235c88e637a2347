#pragma once
// Service functions that reach the application object's higher managers:
// selection, hints, caches, the open project, the common pop-overs and the
// tool feedback. They need a running application object; only the GUI
// shell and the application object itself use them.

#include "kernel/geometry/component.h"
#include "studio/document/selection_manager.h"
#include "studio/gui/dialog_pop_over.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QWidget;

namespace krel {

struct HelpHint;
class Library;
class Node;
class NodeCache;
class Project;

namespace core {

void setNodeSelection(const QList<Node*>& nodes, SelectionMode mode);
void setNodeSelection(Node* node, SelectionMode mode);
void clearNodeSelection();
void clearComponentSelection();
QList<Node*> nodeSelection();
Component selectionMode();
void showHint(const HelpHint& hint);
void clearHint();
// The GUI's obscuring of panels while a tool waits for a pick; nothing
// happens while no GUI is up.
void obscureAllExcept(const QList<QByteArray>& panelIds);
void setIsObscured(bool obscured);
NodeCache* cacheForNode(Node* node, bool search, bool create);
Project* project();
Library* library();

// Show the question and return at once; the callback receives the answer.
// The pop-over deletes itself once answered.
void confirm(const QString& message, const QVector<DialogButtonType>& buttons,
             std::function<void(DialogButtonType)> callback, QWidget* parent);
void alert(const QString& message, std::function<void()> callback, QWidget* parent);
void alert(const QString& message, QWidget* parent);
void promptText(const QString& title, const QString& text, std::function<void(QString)> callback,
                QWidget* parent);

} // namespace core

void CreateToolFeedback(const QString& text);
void CreateToolFeedback(const QString& title, const QString& text);
void CreateToolFeedback(const QStringList& titles, const QStringList& texts);
void ClearToolFeedback();

} // namespace krel
