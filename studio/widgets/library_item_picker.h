#pragma once
// A small dialog window in which the user picks one library item of given
// kinds from the open project's library. While it is open the application's
// other windows are locked and shown obscured.
//
// Threading: GUI thread only.

#include "studio/document/library_item.h"
#include "studio/parameters/graph_address.h"

#include <QByteArray>
#include <QModelIndex>
#include <QVector>
#include <QWidget>

#include <functional>

class QPushButton;
class QTreeView;

namespace krel {

class LibraryItem;
using LibraryItemPtr = krel::LibraryItem*;

class LibraryItemPicker : public QWidget
{
    Q_OBJECT
public:
    // Only items of the type ids (all, when empty) and not blocked are shown;
    // "Select" accepts only the listed type ids.
    LibraryItemPicker(const QVector<QByteArray>& types, const QVector<GraphAddress>& blocked,
                      QWidget* parent = nullptr);
    // Unlocks the other windows: the picker deletes itself when it closes,
    // however it was closed.
    ~LibraryItemPicker() override;

    // How the GUI obscures and locks its windows (true) and releases them
    // (false); the GUI installs it, and without it nothing is locked.
    using WindowLock = std::function<void(bool)>;
    static void installWindowLock(WindowLock lock);

    QTreeView* view() const;
    QPushButton* selectButton() const;
    QPushButton* cancelButton() const;

public slots:
    void selectPressed();
    void cancelPressed();
    void indexClicked(QModelIndex index);
    void indexDoubleClicked(QModelIndex index);
    void selectionChanged(QModelIndex current, QModelIndex previous);

signals:
    void picked(krel::LibraryItemPtr item);
    void cancelled();

private:
    struct Impl;
    Impl* d;
};

} // namespace krel

Q_DECLARE_METATYPE(krel::LibraryItemPtr)
