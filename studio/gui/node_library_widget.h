#pragma once
// The parameter node kinds as a tree of categories, from which the user
// drags node kinds out. The drag carries the kinds' type ids under
// NodeIdMime: a QDataStream of the process id (qint64), the count
// (qint32) and the ids (QByteArray each); a receiver ignores drops from
// another process. The tree is a read-only snapshot of the node-creation
// menu the registry builds when the widget is made.

#include <QAbstractItemModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTreeView>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;

namespace krel {

// One row of the tree: a category (from a menu) or a node kind (from an
// action). The model owns every element.
class NodeElement
{
public:
    NodeElement(QMenu* menu, NodeElement* parent, int row);
    NodeElement(QAction* action, NodeElement* parent, int row);
    ~NodeElement();
    NodeElement(const NodeElement&) = delete;
    NodeElement& operator=(const NodeElement&) = delete;

    NodeElement* findChildElement(const QByteArray& categoryId) const;

    NodeElement* parent = nullptr;
    QString text;
    QByteArray nodeId;
    QByteArray categoryId;
    QList<NodeElement*> children;
    int row = 0;
};

class NodeLibraryModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    NodeLibraryModel();
    ~NodeLibraryModel() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // Follows a path of category ids down from the root; invalid for an
    // empty path or one that leaves the tree.
    QModelIndex indexForCategory(const QList<QByteArray>& path) const;

private:
    NodeElement* m_root = nullptr;
};

// A tree view that clears its selection once a drag out of it ends.
class DragTree : public QTreeView
{
    Q_OBJECT
public:
    explicit DragTree(QWidget* parent = nullptr);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

class NodeLibraryWidget : public QWidget
{
    Q_OBJECT
public:
    static const QByteArray NodeIdMime;

    explicit NodeLibraryWidget(QWidget* parent = nullptr);
    ~NodeLibraryWidget() override;

    NodeLibraryModel* model() const;
    DragTree* tree() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
