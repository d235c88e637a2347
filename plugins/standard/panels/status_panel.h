#pragma once
// The hint strip: what the current tool's mouse actions and keys do, drawn
// as key caps and mouse pictures each followed by its text, and for tools
// of several steps a row of numbered circles with the current step marked.
// A cleared hint disappears only after a short delay, so a tool replacing
// its hint never makes the strip flicker.
//
// GUI thread only.

#include "studio/core/help_manager.h"
#include "studio/gui/panel.h"

#include <QTimer>

namespace krel::standard {

class StatusPanel : public Panel
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    // How long a cleared hint stays.
    static constexpr int ClearDelay = 200;

    StatusPanel();
    ~StatusPanel() override;

    const QList<HintOption>& options() const { return m_options; }
    int currentStep() const { return m_step; }
    int stepCount() const { return m_steps; }
    bool isClearPending() const { return m_clearTimer.isActive(); }

public slots:
    void hintsChanged(krel::HelpHint hint);
    void hintsCleared();
    void delayedClear();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<HintOption> m_options;
    int m_step = -1;
    int m_steps = 0;
    QTimer m_clearTimer;
};

} // namespace krel::standard
