#pragma once
// A dialog window around a pattern editor (without the stroke scale modes
// and with its palette strip hidden). It reports every intermediate pattern
// through `selectionChanged`; cancelling (the button, Escape or the
// window's close) reports the pattern it was opened with.
//
// Threading: GUI thread only.

#include "kernel/paint/pattern.h"
#include "studio/widgets/dialog_window.h"

namespace krel {

class PatternEditor;

class PatternDialog : public DialogWindow
{
    Q_OBJECT
public:
    explicit PatternDialog(const Pattern& pattern, QWidget* parent = nullptr);
    ~PatternDialog() override;

    PatternEditor* editor() const { return m_editor; }

public slots:
    void dialogCancelled();
    void resizeContent();

signals:
    void selectionChanged(const krel::Pattern& pattern);

private:
    PatternEditor* m_editor = nullptr;
    const Pattern m_opening;
};

} // namespace krel
