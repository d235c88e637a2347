#pragma once
// A zoomable, pannable view of one image with a tool bar: the zoom
// read-out, "Fit", "Center" and "1:1". Every new image is shown at 1:1 and
// centred, except the first one set before the view was sized, which is
// fitted.
//
// Threading: GUI thread only.

#include <QWidget>

#include <memory>

class QImage;
class QLabel;
class QToolBar;

namespace krel {

class ViewportContent;
class ViewportScrollArea;

class RasterViewport : public QWidget
{
    Q_OBJECT
public:
    explicit RasterViewport(QWidget* parent = nullptr);
    ~RasterViewport() override;

    void setImage(const QImage& image);

    ViewportContent* content() const;
    ViewportScrollArea* scrollArea() const;
    QToolBar* toolBar() const;
    QLabel* zoomLabel() const;

public slots:
    void zoomToFit();
    // Kept for callers; the tool bar's "Center" is what re-centres.
    void center();
    void viewportDidZoom(double scale);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
