#pragma once
// A compact field showing one library item of the open project by name,
// with buttons to pick another item in a picker window, open the item's
// editor, or clear the choice. Every change is reported through
// libraryItemChanged; the owner calls setItem to show the value it keeps.

#include "studio/parameters/graph_address.h"
#include "studio/widgets/library_item_picker.h"

#include <QByteArray>
#include <QUuid>
#include <QVector>
#include <QWidget>

#include <memory>

class QPushButton;

namespace krel {

class LibraryItem;

class LibraryItemWidget : public QWidget
{
    Q_OBJECT
public:
    LibraryItemWidget(LibraryItem* item, QVector<QByteArray> types, QVector<GraphAddress> blocked,
                      QWidget* parent = nullptr);
    ~LibraryItemWidget() override;

    void setItem(LibraryItem* item);
    // The item of the open project's library with the id; null when there
    // is none.
    void setItem(const QUuid& id);
    LibraryItem* item() const;

    QPushButton* pickerButton() const;
    QPushButton* editButton() const;
    QPushButton* clearButton() const;
    // The picker opened last, while it is open.
    LibraryItemPicker* pickerWindow() const;

public slots:
    void clearButtonPressed();
    void editButtonPressed();
    void pickerButtonPressed();
    void picked(krel::LibraryItemPtr item);
    void cancelled();

signals:
    void libraryItemChanged(krel::LibraryItemPtr item);

private:
    void showItem(LibraryItem* item);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
