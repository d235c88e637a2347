#pragma once
// The dockable panel "krel.panel.library": the open project's library as a
// tree of folders and items, renamed in place, reordered by dragging, fed
// by dropped files, with a context menu of the library commands. The
// library commands read the selection and select new items through
// `tree()` and `model()`.
//
// Threading: GUI thread only.

#include "studio/gui/panel.h"

#include <QModelIndexList>
#include <QPoint>

namespace krel {
class KrelLineEditDelegate;
} // namespace krel

namespace krel::standard {

class LibraryModel;
class LibraryTreeView;

class LibraryPanel : public Panel
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    LibraryPanel();
    ~LibraryPanel() override;

    void buildMenu(QMenuBar* menubar) override;

    LibraryTreeView* tree() const { return m_tree; }
    LibraryModel* model() const { return m_model; }

public slots:
    // A right-click anywhere in the tree: the library commands of this
    // panel's own container, shown modally at the click.
    void showContextMenu(const QPoint& position);
    // Re-expands the folders whose folded flag is off.
    void modelReset();
    // The rows a drop added: their folder opens and they become selected.
    void itemsAdded(const QModelIndexList& indices);
    void copyIdToClipboard();
    void emptyDoubleClick();

private:
    LibraryTreeView* m_tree = nullptr;
    LibraryModel* m_model = nullptr;
    KrelLineEditDelegate* m_delegate = nullptr;
};

} // namespace krel::standard
