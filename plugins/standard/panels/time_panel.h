#pragma once
// The transport bar: the active scene's first and last frame as editable
// numbers, the frame ruler between them, buttons for the first, previous,
// next and last frame, a play toggle, and the current frame. Playback and
// stepping are the cache controller's; the range is the scene's.
//
// GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/gui/panel.h"

#include <functional>

class QPushButton;

namespace krel {
class CleanDoubleSpinBox;
class Scene;
} // namespace krel

namespace krel::standard {

class FramesBar;

class TimePanel : public Panel, public IEventListener
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    TimePanel();
    ~TimePanel() override;

    void activeGraphChanged(krel::Graph* graph, krel::Graph* previous) override;
    void projectWillClose(krel::Project* project) override;
    // The shown scene's range edited elsewhere (its parameters, an undo).
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void globalEnable(bool on);

    Scene* scene() const { return m_scene; }
    FramesBar* framesBar() const { return m_framesBar; }
    CleanDoubleSpinBox* currentFrameBox() const { return m_currentBox; }
    CleanDoubleSpinBox* firstFrameBox() const { return m_firstBox; }
    CleanDoubleSpinBox* lastFrameBox() const { return m_lastBox; }
    QPushButton* playButton() const { return m_play; }
    QPushButton* firstFrameButton() const { return m_first; }
    QPushButton* previousFrameButton() const { return m_previous; }
    QPushButton* nextFrameButton() const { return m_next; }
    QPushButton* lastFrameButton() const { return m_last; }

public slots:
    void frameChanged(double frame);
    void frameBarUpdated(int frame);
    void currentFrameTyped(double value);
    void startFrameChanged(double value);
    void endFrameChanged(double value);
    void playToggle(bool checked);
    void firstFrameClick();
    void lastFrameClick();
    void nextFrameClick();
    void previousFrameClick();

private:
    void showCurrentFrame(double frame);
    void showScene(Scene* scene);
    void showRange();
    // Runs an edit of the scene's range as one undo step, then shows the
    // range the scene kept.
    void setRange(const std::function<void()>& edit);

    Scene* m_scene = nullptr;
    FramesBar* m_framesBar = nullptr;
    CleanDoubleSpinBox* m_currentBox = nullptr;
    CleanDoubleSpinBox* m_firstBox = nullptr;
    CleanDoubleSpinBox* m_lastBox = nullptr;
    QPushButton* m_play = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_last = nullptr;
};

} // namespace krel::standard
