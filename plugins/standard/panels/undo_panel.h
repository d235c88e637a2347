#pragma once
// The undo history of the active graph as a list, the last row "Current".
// Clicking a row undoes or redoes until exactly the records above it are
// applied; the panel's menu clears the stack.
//
// GUI thread only.

#include "studio/gui/panel.h"

#include <QModelIndex>

class QListView;

namespace krel::standard {

class UndoModel;

class UndoPanel : public Panel
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    UndoPanel();
    ~UndoPanel() override;

    void init() override;
    void buildMenu(QMenuBar* menubar) override;

    UndoModel* model() const { return m_model; }
    QListView* list() const { return m_list; }

public slots:
    void activated(const QModelIndex& index);
    void clearStack();

private slots:
    // Puts the list's current row on the stack's position; a reset of the
    // model forgets it.
    void followStack();

private:
    UndoModel* m_model = nullptr;
    QListView* m_list = nullptr;
};

} // namespace krel::standard
