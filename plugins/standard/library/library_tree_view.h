#pragma once
// The tree of the library panel: extended selection, dragging and
// dropping, sorting by header clicks through the model, and the folders'
// folded flags kept in step with the rows the user expands and collapses.
// A double-click edits an item, toggles a folder, or reports empty space;
// a press on empty space clears the selection.
//
// Threading: GUI thread only.

#include "studio/document/library_item_model.h"

#include <QList>
#include <QTreeView>

namespace krel {
class LibraryItem;
} // namespace krel

namespace krel::standard {

class LibraryTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit LibraryTreeView(QWidget* parent = nullptr);
    ~LibraryTreeView() override;

    void setModel(QAbstractItemModel* model) override;
    // Selects the items' whole rows; the last one becomes the current row.
    // Items the model does not show are left out.
    void selectItems(const QList<LibraryItem*>& items);

signals:
    void emptyDoubleClick();

public slots:
    void folderCollapsed(const QModelIndex& index);
    void folderExpanded(const QModelIndex& index);
    void libraryWasSet(krel::LibraryPtr library);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    LibraryItemModel* libraryModel() const;
    LibraryItem* itemAt(const QModelIndex& index) const;
};

} // namespace krel::standard
