#pragma once
// Writes the item a library item picker hands back into a library-item
// parameter, then goes away. It goes with its picker however the picker
// ends: picked, cancelled, or closed by its window frame.

#include <QObject>
#include <QPointer>

namespace krel {

class LibraryItem;
class LibraryItemParameter;
class LibraryItemPicker;

class PickHandler : public QObject
{
    Q_OBJECT
public:
    PickHandler(LibraryItemParameter* parameter, LibraryItemPicker* picker);

public slots:
    // A null item changes nothing; the handler deletes itself later either way.
    void picked(krel::LibraryItem* item);
    void cancelled();

private:
    LibraryItemParameter* m_parameter = nullptr;
    QPointer<LibraryItemPicker> m_picker;
};

} // namespace krel
