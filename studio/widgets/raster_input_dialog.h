#pragma once
// The "Pick Raster" dialog, in which a user picks a raster for a swatch, a
// parameter or a pattern and hands it back through `rasterCreated`.
//
// Scaffolding: least version. It holds only what the pattern editor's
// picker needs (the window, its Back, Next and Finish buttons, and the
// result signal); the source pages and the processing stack complete it
// later. Cancelling it (the window's close button) rejects it.
//
// Threading: GUI thread only.

#include "kernel/raster/raster.h"

#include <QDialog>

class QPushButton;

namespace krel {

class RasterInputDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RasterInputDialog(QWidget* parent = nullptr);
    ~RasterInputDialog() override;

public slots:
    void setAllowNext(bool allow);
    void setAllowFinish(bool allow);

signals:
    void rasterCreated(const krel::Raster& raster);

private:
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
};

} // namespace krel
