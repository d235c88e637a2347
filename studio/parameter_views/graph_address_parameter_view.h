#pragma once
// The view of a graph-address parameter: the addressed node's name on a
// button that opens a picker of the nodes of the same graph, a clear
// button, and nodes dropped onto it (the last dropped node stays).
//
// Drops: the node-drag payload is only a list of names; it is resolved
// against the live nodes of the open project, and a payload from another
// process or one that names no live node changes nothing.
//
// Undo: every stored address is one undo step.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <QList>

#include <functional>
#include <memory>

class QDropEvent;
class QHBoxLayout;
class QMimeData;
class QPushButton;

namespace krel {

class GraphAddressParameter;
class GraphPicker;
class Node;

// The row an address view shows: a picker button and a narrow clear button
// with the icon `clearIcon`, both styled as parameter fields. The library-item
// view shares it so that the two views stay alike.
QHBoxLayout* makeAddressPickerRow(const QByteArray& clearIcon, QPushButton*& picker, QPushButton*& clear);

// Whether a drag carries nodes, so that an address view offers to take it.
bool isNodeDrag(const QMimeData* data);
// Stores the address of each live node a drop names into `view`, the last
// one staying, as one undo step. The drop is not accepted: the drag's source
// must not treat the nodes as moved.
void storeDroppedNodes(ParameterView* view, QDropEvent* event);

class GraphAddressParameterView : public ParameterView
{
    Q_OBJECT
public:
    GraphAddressParameterView(AbstractParameterModel* model, GraphAddressParameter* parameter, int flags,
                              QWidget* parent = nullptr);
    ~GraphAddressParameterView() override;

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

    QPushButton* pickerButton() const;
    QPushButton* clearButton() const;
    // The picker opened last while it is open, else null.
    GraphPicker* picker() const;

    // The live nodes a node drop names, in payload order; empty unless the
    // drag started in this process. The library-item view reads drops
    // the same way.
    static QList<Node*> droppedNodes(QDropEvent* event);
    // Whether a drop's drag started in this process. Real drags know their
    // source; a test puts a stand-in in place for the drops it makes (an
    // empty function restores the real check).
    using DragOriginCheck = std::function<bool(QDropEvent*)>;
    static void setDragOriginCheck(DragOriginCheck check);

public slots:
    void clearButtonPressed();
    void pickerButtonPressed();
    void picked(krel::Node* node);
    void cancelled();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showValue(const QVariant& value);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
