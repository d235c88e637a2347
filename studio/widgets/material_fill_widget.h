#pragma once
// One fill of a material, the interior's or the stroke's: four buttons
// choose solid colour, gradient, pattern or none, and below them the
// matching editor edits the value. The widget keeps its own copy of each
// of the three values, so switching back and forth loses nothing, and
// reports every change through signals; it writes into no model. A switch
// fades the editor area out and in. `MaterialPushButton` is the fill-type
// button, painting what its type would look like.
//
// Threading: GUI thread only.

#include "kernel/paint/gradient.h"
#include "kernel/paint/material.h"
#include "kernel/paint/pattern.h"
#include "kernel/raster/color.h"

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <memory>

namespace krel {

class MaterialFillWidget;

class MaterialPushButton : public QPushButton
{
public:
    MaterialPushButton(MaterialFillWidget* owner, FillType type, QWidget* parent = nullptr);
    ~MaterialPushButton() override;

    FillType fillType() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class MaterialFillWidget : public QWidget
{
    Q_OBJECT
public:
    MaterialFillWidget(const QString& title, FillType type, const Color& color, const Gradient& gradient,
                       const Pattern& pattern, bool showStrokeOptions, QWidget* parent = nullptr);
    ~MaterialFillWidget() override;

    FillType fillType() const;
    Color solidColor() const;
    Gradient gradient() const;
    Pattern pattern() const;

    // Switches with the fade; the same type changes nothing. A switch asked
    // for while an earlier one still fades replaces it: the last type asked
    // for is the one shown and reported.
    void setFillType(FillType type);
    void setSolidColor(const Color& color);
    void setGradient(const Gradient& gradient);
    void setPattern(const Pattern& pattern);
    void setAutoClose(bool on);
    bool showAutoClose() const;
    bool showStrokeOptions() const;

public slots:
    void setShowAutoClose(bool show);
    void setShowStrokeOptions(bool show);
    void colorButtonPressed();
    void gradientButtonPressed();
    void patternButtonPressed();
    void noneButtonPressed();
    void colorChangedSlot(krel::Color color);
    void gradientChangedSlot(krel::Gradient gradient);
    void patternChangedSlot(krel::Pattern pattern);

signals:
    void colorChanged(krel::Color color);
    void fillTypeChanged(krel::FillType type);
    void gradientChanged(krel::Gradient gradient);
    void patternChanged(krel::Pattern pattern);
    void autoCloseChanged(bool on);
    void menuOpened();
    void menuClosed();
    void beginEditing();
    void endEditing();
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void populate();
    void fadeOutFinished();
    void fadeInFinished();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
