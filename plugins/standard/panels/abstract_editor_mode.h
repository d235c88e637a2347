#pragma once
// The base of the widgets the parameter editor shows in its body, one at a
// time: each mode edits one kind of subject (a node, a material item, ...)
// and names itself by its id, so the editor can reuse a mode that fits the
// next subject instead of building a new one.
//
// Threading: GUI thread only.


#include "studio/core/event_dispatcher.h"
#include <QByteArray>
#include <QWidget>

class QKeyEvent;
class QScrollArea;
class QToolBar;

namespace krel::standard {

class ParameterEditor;

class AbstractEditorMode : public QWidget, public IEventListener
{
    Q_OBJECT
public:
    AbstractEditorMode(ParameterEditor* editor, QWidget* parent);
    ~AbstractEditorMode() override;

    virtual QByteArray modeType() const = 0;
    // Whether the mode took the key; the base takes none.
    virtual bool panelKeyPress(QKeyEvent* event);
    virtual bool panelKeyRelease(QKeyEvent* event);
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    // Called by the editor when it drops the mode, which is deleted only
    // later: the mode lets go of its subject at once, since the subject may
    // be gone first (a closing project deletes its library items without a
    // word to their listeners). The base holds nothing.
    virtual void detachFromEditor();

    ParameterEditor* editor() const;

protected:
    // Every mode's body: its tool bar, if it has one, over its sheet, a
    // frameless scroll area that resizes what it shows, in a column with no
    // spacing or margins.
    void layOutBody(QToolBar* toolbar, QScrollArea* sheet);

private:
    ParameterEditor* m_editor;
};

} // namespace krel::standard
