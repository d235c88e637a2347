#pragma once
// The spreadsheet panel's table. It mirrors the canvas's component
// selection as selected rows; rows selected in the table stay in the table
// and never reach the canvas.
//
// GUI thread only.

#include "kernel/geometry/component.h"

#include <QTableView>

namespace krel::shapes {

class SpreadsheetTableView : public QTableView
{
    Q_OBJECT
public:
    explicit SpreadsheetTableView(QWidget* parent = nullptr);
    ~SpreadsheetTableView() override;

    // Called when the listed node changes.
    void updateNode();

public slots:
    void componentSelectionChanged(krel::Component kind);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
};

} // namespace krel::shapes
