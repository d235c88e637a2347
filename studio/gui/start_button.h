#pragma once
// The buttons of the start page: a fading button with an optional picture
// above its text that runs a callback when released, and one line per
// recent project that opens the project when pressed.
//
// Threading: GUI thread only.

#include "studio/document/project.h"
#include "studio/widgets/fade_button.h"

#include <QImage>

#include <functional>

class QLabel;

namespace krel {

class StartButton : public FadeButton
{
public:
    StartButton(const QImage& picture, const QString& text, std::function<void()> callback,
                QWidget* parent = nullptr);

    QImage picture() const { return m_picture; }
    QString text() const { return m_text; }
    void setTextColor(const QColor& color);
    QColor textColor() const { return m_textColor; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QString m_text;
    std::function<void()> m_callback;
    QColor m_textColor{Qt::white};
};

class RecentProjectButton : public FadeButton
{
public:
    explicit RecentProjectButton(const RecentProjectInfo& info, QWidget* parent = nullptr);

    RecentProjectInfo info() const { return m_info; }
    QLabel* timeLabel() const { return m_time; }

    // Loads the project at `path` and opens it; a file that does not load
    // leaves the open project as it is.
    static void openRecentProject(const QString& path);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    RecentProjectInfo m_info;
    QLabel* m_time = nullptr;
};

} // namespace krel
