#pragma once
// The parameter editor's mode for a node: the node's parameter sheet in a
// scroll area under a tool bar that places the node in its chain and its
// layers and moves the editor upstream, downstream or out to a layer. The
// mode watches the node, its cache and a layer's render node, and builds
// the sheet again shortly after anything changes its layout; a burst of
// changes rebuilds it once.
//
// Threading: GUI thread only.

#include "plugins/standard/panels/abstract_editor_mode.h"

#include <QVector>

class QAction;
class QComboBox;
class QMenu;
class QTimer;
class QToolBar;

namespace krel {
class KrelScrollArea;
class Layer;
class Node;
class NodeCache;
class ParameterLayout;
class Project;
} // namespace krel

namespace krel::standard {

class NodeEditorMode : public AbstractEditorMode
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    // How long after a change the sheet is built again.
    static constexpr int RefreshDelayMs = 40;

    NodeEditorMode(ParameterEditor* editor, QWidget* parent);
    ~NodeEditorMode() override;

    QByteArray modeType() const override;
    bool panelKeyPress(QKeyEvent* event) override;
    bool panelKeyRelease(QKeyEvent* event) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Shows the node at the next refresh, 40 ms from now.
    void setNode(Node* node);

    Node* currentNode() const;
    ParameterLayout* parameterLayout() const;
    NodeCache* watchedCache() const;
    Node* watchedRenderNode() const;
    QTimer* refreshTimer() const;
    QComboBox* familyBox() const;
    QComboBox* layerBox() const;
    QVector<Node*> familyNodes() const;
    QVector<Layer*> layers() const;
    QToolBar* toolBar() const;
    KrelScrollArea* scrollArea() const;
    QAction* upstreamAction() const;
    QAction* downstreamAction() const;
    QAction* selectNodeAction() const;
    QAction* selectSceneAction() const;
    QAction* userParametersAction() const;
    QMenu* upstreamMenu() const;
    QMenu* downstreamMenu() const;
    // How many times the sheet has been built.
    int loadCount() const;

    // Called by the editor when it drops the mode: the mode stops watching
    // and leaves the message bus at once, so that the handler indices of
    // the bus stay right for the mode that replaces it, and a dropped mode
    // waiting for its deletion reacts to nothing.
    void detachFromEditor() override;

public slots:
    void refreshTimerFire();
    void loadParameters(krel::Node* node);
    void gotoFamilyNode(int index);
    void gotoLayerNode(int index);
    void gotoUpstreamNode();
    void gotoDownstreamNode();
    void streamMenuSelect(QAction* action);
    void selectNode();
    void selectGraph();
    void editUserParameters();
    void projectDidOpen(krel::Project* project);
    void projectWillClose(krel::Project* project);

private:
    void buildFamilyInfo(Node* node);
    void showNewName(void* sender, const QString& name);
    QMenu* buildStreamMenu(QMenu* previous, bool upstream);
    void stopWatching();
    void awaitNode(Node* node);
    void forgetAwaited();
    void scheduleRefresh();
    bool handleMessage(Node* node);

    ParameterLayout* m_layout = nullptr;
    QTimer* m_refreshTimer = nullptr;
    QAction* m_upstream = nullptr;
    QAction* m_downstream = nullptr;
    QAction* m_selectNode = nullptr;
    QAction* m_userParameters = nullptr;
    QAction* m_selectScene = nullptr;
    QMenu* m_upstreamMenu = nullptr;
    QMenu* m_downstreamMenu = nullptr;
    QComboBox* m_familyBox = nullptr;
    QComboBox* m_layerBox = nullptr;
    QVector<Node*> m_familyNodes;
    QVector<Layer*> m_layers;
    QToolBar* m_toolbar = nullptr;
    NodeCache* m_cache = nullptr;
    // The watched cache's node, kept so that it can be let go of after the
    // cache itself is gone.
    Node* m_cacheNode = nullptr;
    KrelScrollArea* m_scrollArea = nullptr;
    Node* m_node = nullptr;
    // The node set but not loaded yet, listened to until it is loaded: one
    // deleted before the refresh timer fires (an undo or redo can take it
    // away) is dropped instead of loaded.
    Node* m_awaited = nullptr;
    Node* m_renderNode = nullptr;
    // The innermost layer of the layer box, watched for its renames.
    Node* m_layerNode = nullptr;
    int m_messageHandler = -1;
    int m_loads = 0;
};

} // namespace krel::standard
