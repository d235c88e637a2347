#pragma once
// The view of a library-item parameter: the referenced item's name on a
// button that starts a pick session (a library item picker whose choice a
// pick handler writes into the parameter), a clear button, and nodes
// dropped onto it, read as the graph-address view reads them.
//
// Undo: every stored address is one undo step.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <memory>

class QPushButton;

namespace krel {

class LibraryItemParameter;

class LibraryItemParameterView : public ParameterView
{
    Q_OBJECT
public:
    LibraryItemParameterView(AbstractParameterModel* model, LibraryItemParameter* parameter, int flags,
                             QWidget* parent = nullptr);
    ~LibraryItemParameterView() override;

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

    QPushButton* pickerButton() const;
    QPushButton* clearButton() const;

public slots:
    void clearButtonPressed();
    void pickerButtonPressed();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
