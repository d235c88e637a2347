#pragma once
// The GUI shell's common pop-overs and the tool feedback, as functions.
// The pop-overs work without the application object; the tool feedback
// needs a running one with its GUI. The floors below the shell reach the
// text prompt, hints and obscuring through `studio/core/core.h`.

#include "studio/core/core.h"
#include "studio/gui/dialog_pop_over.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QWidget;

namespace krel {

class Library;

namespace core {

// The open project's library; null without an open project.
Library* library();

// Show the question and return at once; the callback receives the answer.
// The pop-over deletes itself once answered.
void confirm(const QString& message, const QVector<DialogButtonType>& buttons,
             std::function<void(DialogButtonType)> callback, QWidget* parent);
void alert(const QString& message, std::function<void()> callback, QWidget* parent);
void alert(const QString& message, QWidget* parent);

} // namespace core

void CreateToolFeedback(const QString& text);
void CreateToolFeedback(const QString& title, const QString& text);
void CreateToolFeedback(const QStringList& titles, const QStringList& texts);
void ClearToolFeedback();

} // namespace krel
