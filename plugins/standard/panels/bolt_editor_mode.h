#pragma once
// The parameter editor's mode for one layout constraint of a layer: a
// parameter sheet in a scroll area under an empty tool bar. It listens to
// the bolt and clears the editor's address when the bolt or its cache goes
// away.
//
// Threading: GUI thread only.

#include "plugins/standard/panels/abstract_editor_mode.h"
#include "plugins/standard/panels/listened_subject.h"

class QScrollArea;
class QToolBar;

namespace krel {
class Bolt;
class ParameterLayout;
} // namespace krel

namespace krel::standard {

class BoltEditorMode : public AbstractEditorMode
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    BoltEditorMode(ParameterEditor* editor, QWidget* parent);
    ~BoltEditorMode() override;

    QByteArray modeType() const override;
    bool panelKeyPress(QKeyEvent* event) override;
    bool panelKeyRelease(QKeyEvent* event) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void detachFromEditor() override;

    // Shows a new sheet for the bolt; null shows an empty sheet.
    void setBolt(Bolt* bolt);

    Bolt* bolt() const { return m_bolt; }
    ParameterLayout* parameterLayout() const { return m_layout; }
    QToolBar* toolBar() const { return m_toolbar; }
    QScrollArea* scrollArea() const { return m_scrollArea; }

private:
    QToolBar* m_toolbar = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    ParameterLayout* m_layout = nullptr;
    ListenedSubject<Bolt> m_bolt;
};

} // namespace krel::standard
