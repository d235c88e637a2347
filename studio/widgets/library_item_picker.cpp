/*
 * Shows library items in a tree and emits the one chosen. LibraryItemModel feeds
 * LibraryFilterModel, which applies the type and block lists and is what the view displays, so
 * view indexes are mapped back before an item is read. A click only enables or disables Select;
 * Select or a double click emits picked, Cancel emits cancelled, and each then closes the window,
 * which deletes it. Other windows stay locked from the end of the constructor to the destructor.
 */
#include "studio/widgets/library_item_picker.h"

#include "studio/document/library_filter_model.h"
#include "studio/document/library_item.h"
#include "studio/document/library_item_model.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace krel {

namespace {

LibraryItemPicker::WindowLock& windowLock()
{
    static LibraryItemPicker::WindowLock lock;
    return lock;
}

void lockWindows(bool on)
{
    // Calling an empty std::function throws, so the test is what lets a picker run with no lock
    // installed.
    if (windowLock())
        windowLock()(on);
}

} // namespace

struct LibraryItemPicker::Impl {
    QVector<QByteArray> types;
    QVector<GraphAddress> blocked;
    QTreeView* view = nullptr;
    LibraryItemModel* model = nullptr;
    LibraryFilterModel* filter = nullptr;
    QPushButton* select = nullptr;
    QPushButton* cancel = nullptr;

    // Runs in the picker's destructor body, before QWidget deletes its children. The view takes
    // itself out of its parent when deleted, so it is not deleted twice.
    ~Impl()
    {
        delete view;
        delete filter;
        delete model;
    }

    // The view's selected rows in the item model.
    QModelIndexList selection() const
    {
        QModelIndexList rows;
        if (!view->selectionModel())
            return rows;
        // These indexes belong to the filter, whose internal pointers are its own; only the mapped
        // index carries a LibraryItem pointer.
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows.append(filter->mapToSource(index));
        return rows;
    }
};

void LibraryItemPicker::installWindowLock(WindowLock lock)
{
    // A picker already open unlocks through whatever function is installed when it is destroyed,
    // not the one that locked.
    windowLock() = std::move(lock);
}

LibraryItemPicker::LibraryItemPicker(const QVector<QByteArray>& types, const QVector<GraphAddress>& blocked,
                                     QWidget* parent)
    : QWidget(parent), d(new Impl)
{
    d->types = types;
    d->blocked = blocked;

    d->model = new LibraryItemModel(LibraryItemModel::AllColumns);
    d->model->setIsEditable(false);
    d->model->setExpandPalettes(true);

    d->filter = new LibraryFilterModel(d->model);
    d->filter->setBlockList(blocked);
    d->filter->setLimitTypes(types);
    d->filter->setSourceModel(d->model);

    d->view = new QTreeView;
    d->view->setObjectName(QStringLiteral("view"));
    d->view->setModel(d->filter);
    d->view->setSelectionMode(QAbstractItemView::SingleSelection);
    d->view->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->view->setSortingEnabled(true);
    d->view->expandAll();
    d->view->resizeColumnToContents(0);

    setWindowTitle(QStringLiteral("Pick from Library"));
    connect(d->view, &QTreeView::clicked, this, &LibraryItemPicker::indexClicked);
    connect(d->view, &QTreeView::doubleClicked, this, &LibraryItemPicker::indexDoubleClicked);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    d->select = new QPushButton(QStringLiteral("Select"));
    // Stays off until indexClicked finds a selected row of a listed type.
    d->select->setEnabled(false);
    connect(d->select, &QPushButton::clicked, this, [this](bool) { selectPressed(); });
    buttons->addWidget(d->select);
    d->cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(d->cancel, &QPushButton::clicked, this, [this](bool) { cancelPressed(); });
    buttons->addWidget(d->cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(d->view);
    layout->addLayout(buttons);

    setWindowFlag(Qt::Dialog, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setAttribute(Qt::WA_DeleteOnClose);
    d->view->setColumnWidth(0, 200);

    lockWindows(true);
}

LibraryItemPicker::~LibraryItemPicker()
{
    lockWindows(false);
    // The view goes before the models it shows.
    delete d;
}

QTreeView* LibraryItemPicker::view() const { return d->view; }
QPushButton* LibraryItemPicker::selectButton() const { return d->select; }
QPushButton* LibraryItemPicker::cancelButton() const { return d->cancel; }

void LibraryItemPicker::indexClicked(QModelIndex)
{
    // Reads the selection rather than the clicked index, since a Ctrl+click can deselect the row
    // and leave nothing selected.
    const QModelIndexList rows = d->selection();
    if (rows.isEmpty()) {
        d->select->setEnabled(false);
        return;
    }
    LibraryItem* item = static_cast<LibraryItem*>(rows.first().internalPointer());
    d->select->setEnabled(item && d->types.contains(item->type()));
}

void LibraryItemPicker::selectPressed()
{
    const QModelIndexList rows = d->selection();
    if (rows.isEmpty())
        return;
    if (auto* item = static_cast<LibraryItem*>(rows.first().internalPointer()))
        emit picked(item);
    close();
}

void LibraryItemPicker::indexDoubleClicked(QModelIndex index)
{
    // The index comes straight from the view, so it needs the same mapping. A folder is not
    // picked, and the picker then stays open.
    const QModelIndex source = d->filter->mapToSource(index);
    auto* item = static_cast<LibraryItem*>(source.internalPointer());
    if (!source.isValid() || !item || item->isFolder())
        return;
    emit picked(item);
    close();
}

void LibraryItemPicker::cancelPressed()
{
    emit cancelled();
    // A connected LibraryItemWidget has already closed the window in its slot; this call serves
    // other receivers. The object still exists here because deletion on close is deferred to the
    // event loop.
    close();
}

void LibraryItemPicker::selectionChanged(QModelIndex, QModelIndex) {}

} // namespace krel
