#pragma once
// The dockable panel that lists the active scene's layers: one layer model
// and one layer tree view wired together, kept on the scene of the active
// graph. Row selection and the application's node selection mirror each
// other through the tree view.
//
// Threading: GUI thread only.

#include "studio/gui/panel.h"

#include <QModelIndex>

namespace krel::standard {

class ChildSelectDelegate;
class LayerModel;
class LayerTreeView;

class LayerPanel : public Panel
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    LayerPanel();
    ~LayerPanel() override;

    void init() override;
    void activeGraphChanged(krel::Graph* graph, krel::Graph* previous) override;

    LayerTreeView* treeView() const { return m_treeView; }
    LayerModel* model() const { return m_model; }

public slots:
    void parentWasSet(const QModelIndex& index);

private:
    LayerTreeView* m_treeView = nullptr;
    LayerModel* m_model = nullptr;
};

} // namespace krel::standard
