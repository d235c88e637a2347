#pragma once
// A combo box that reports when its drop-down list opens and closes, so a
// pop-over holding it stays open while the list is up.
//
// Threading: GUI thread only.

#include <QComboBox>

namespace krel {

class PopoverCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit PopoverCombo(QWidget* parent = nullptr);

    void showPopup() override;
    void hidePopup() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void menuOpened();
    void menuClosed();

private:
    // Whether a showPopup() is still waiting for its hidePopup(): the list's
    // own visibility lags behind on a loaded machine, and a close missed
    // there would keep the pop-over open for good.
    bool m_listOpen = false;
};

} // namespace krel
