#pragma once
// One row of a stroke's dash list: the dash and gap lengths, shown in
// pixels, or as percentages of the thickness when the dashes are relative,
// with buttons that add a row before this one and remove this one.
//
// Threading: GUI thread only.

#include "kernel/paint/stroke.h"

#include <QWidget>

#include <memory>

namespace krel {

class DashWidget : public QWidget
{
    Q_OBJECT
public:
    DashWidget(const Stroke::Dash& dash, unsigned index, bool relative, QWidget* parent = nullptr);
    ~DashWidget() override;

    // The two fields as shown (percent when relative).
    double dashLength() const;
    double gapLength() const;
    unsigned index() const;
    void setIndex(unsigned index);
    bool isRelative() const;
    // Converts the shown values between pixels and percent of `thickness`.
    // Without a positive thickness there is nothing to convert by: the
    // numbers stay as they are and only the units change.
    void setIsRelative(bool relative, double thickness);
    // Changes the flag and the suffixes only, for a refresh that replaces
    // the shown values right after.
    void setIsRelative(bool relative);
    void setAllowAdd(bool allow);
    void setAllowRemove(bool allow);
    // In stored units: the shown values, divided by 100 when relative.
    Stroke::Dash dash() const;
    // Ignored while the user is typing in the row.
    void setDash(const Stroke::Dash& dash);
    bool isEditing() const;

signals:
    void dashUpdated(uint index, krel::Stroke::Dash dash);
    void addDash(uint index);
    void removeDash(uint index);

public slots:
    void dashChangeSlot(double value);
    void gapChangeSlot(double value);
    void editingBegan();
    void editingEnded();
    void addClicked();
    void removeClicked();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel

Q_DECLARE_METATYPE(krel::Stroke::Dash)
