#pragma once
// The rows of the undo panel: one per record of the active graph's undo
// stack, named by the record, then "Current". Rows past the applied
// records are grey. Resets whenever the stack changes.
//
// GUI thread only.

#include "studio/commands/undo_manager.h"

#include <QAbstractItemModel>
#include <QPointer>

namespace krel::standard {

class UndoModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit UndoModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The row of the stack's position: row i stands for the state with the
    // first i records applied, so it is the stack's index; -1 without a
    // stack.
    int currentRow() const;

public slots:
    void changed();
    void graphChanged(krel::GraphPtr graph);
    void addedToStack(krel::UndoPtr undo);
    void removedFromStack(krel::UndoPtr undo);

private:
    QPointer<UndoManager> m_undo;
};

} // namespace krel::standard
