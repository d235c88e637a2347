#pragma once
// The "Pick Raster" dialog, in which a user picks a raster for a swatch, a
// parameter, a pattern or a palette: from an image file, from the project
// library or from the clipboard. The chosen raster passes through the
// processing page, and Finish hands the result out once through
// `rasterCreated`. It is a wizard of stacked pages with Back, Next and
// Finish; its close button rejects it, and Escape and Return do nothing.
//
// Threading: GUI thread only.

#include "kernel/raster/raster.h"

#include <QDialog>

class QPushButton;
class QStackedLayout;

namespace krel {

class RasterInputDialog;

// One page of the wizard. Next runs the current page's `next()`; Finish
// hands out its `finish()` raster.
class RasterInputPage : public QWidget
{
    Q_OBJECT
public:
    explicit RasterInputPage(RasterInputDialog* dialog);

    RasterInputDialog* dialog() const { return m_dialog; }

public slots:
    virtual void next();
    virtual krel::Raster finish();

private:
    RasterInputDialog* m_dialog;
};

class RasterInputDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RasterInputDialog(QWidget* parent = nullptr);
    ~RasterInputDialog() override;

    // Pushes the page and makes it current; the dialog owns it.
    void addPage(RasterInputPage* page);
    RasterInputPage* currentPage() const;
    int pageCount() const;

    QPushButton* backButton() const { return m_back; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* finishButton() const { return m_finish; }

    // The processing page for a raster, pushed by every source.
    void pushProcessPage(const Raster& raster);

public slots:
    void next();
    void finish();
    void popPage();
    void setAllowNext(bool allow);
    void setAllowFinish(bool allow);

signals:
    void rasterCreated(const krel::Raster& raster);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStackedLayout* m_pages = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    bool m_finished = false;
};

} // namespace krel
