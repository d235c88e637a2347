#pragma once
// The dockable panel in which whatever is current is edited: the selected
// node's parameters, or a material item or a palette opened from the
// library. It picks an editor mode for the subject and shows it in its
// body; a mode that fits the next subject is reused, any other is replaced.
//
// A mode may make the panel drop it from inside one of its own event
// handlers (its subject going away clears the address, which clears the
// body), so a dropped mode is taken out of the layout at once but deleted
// only when control is back in the event loop.
//
// Threading: GUI thread only.

#include "studio/gui/graph_browser_panel.h"

#include <QByteArray>

class QAction;
class QVBoxLayout;

namespace krel {
class Node;
} // namespace krel

namespace krel::standard {

class AbstractEditorMode;

class ParameterEditor : public GraphBrowserPanel
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    ParameterEditor();
    ~ParameterEditor() override;

    void init() override;
    void buildMenu(QMenuBar* menubar) override;
    bool panelKeyPress(QKeyEvent* event) override;
    bool panelKeyRelease(QKeyEvent* event) override;

    bool acceptCache(NodeCache* cache) override;
    bool acceptItem(LibraryItem* item) override;
    void cacheSelected(NodeCache* cache) override;
    void itemSelected(LibraryItem* item) override;
    void noneSelected() override;

    // Shows the node without going through the selection; null leaves an
    // empty widget in the body.
    void selectNode(Node* node);

    // The mode shown, null when none is.
    AbstractEditorMode* currentMode() const;
    // The layout the modes live in; null before init().
    QVBoxLayout* bodyLayout() const;

private:
    void showNode(Node* node);
    template <class Mode, class Subject>
    void showInMode(Subject* subject, void (Mode::*show)(Subject*));
    void clearBody();

    AbstractEditorMode* m_mode = nullptr;
    QAction* m_materialAction = nullptr;
    QAction* m_paletteAction = nullptr;
    QAction* m_nodeAction = nullptr;
    QAction* m_boltAction = nullptr;
    QVBoxLayout* m_body = nullptr;
};

} // namespace krel::standard
