#pragma once
// The quick-start walkthrough: a small frameless window that walks a new
// user through the main areas of the application window, one step per
// area. Each step shows a short page next to its area and obscures the
// rest. With no project open it loads the demo project first and closes it
// again at the end, unless the user opened another project meanwhile. It
// takes every key press of the application while open: Escape ends it, any
// other key moves on. Steps move only on the user's action.
//
// Threading: GUI thread only.

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class QPushButton;
class QTextBrowser;

namespace krel {

class QuickStartWidget;

struct QuickStartStep {
    QuickStartStep(const QString& page, const QByteArray& panelId, const QSize& size)
        : page(page), panelId(panelId), size(size)
    {
    }
    virtual ~QuickStartStep() = default;

    QString page;
    QByteArray panelId;
    QSize size;
    int duration = 5000;
};

// A triangle pointing left (angle 0) or right (angle 180).
class NextButton : public QWidget
{
    Q_OBJECT
public:
    explicit NextButton(double angle, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    double angle() const { return m_angle; }
    QColor currentColor() const { return m_current; }

signals:
    void clicked();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double m_angle;
    QColor m_normal{50, 50, 50};
    QColor m_hover{20, 185, 20};
    QColor m_current{50, 50, 50};
};

// One dot per step; filled once the step was reached.
class QuickStartProgress : public QWidget
{
    Q_OBJECT
public:
    QuickStartProgress(QuickStartWidget* owner, int index, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    int index() const { return m_index; }
    bool visited() const { return m_visited; }
    void setVisited(bool visited);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QuickStartWidget* m_owner;
    QColor m_normal{50, 50, 50};
    QColor m_hover{Qt::white};
    QColor m_current{50, 50, 50};
    int m_index;
    bool m_visited = false;
};

class QuickStartWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QuickStartWidget(QWidget* parent = nullptr);
    ~QuickStartWidget() override;

    static QString demoProjectPath();

    int currentStep() const;
    int stepCount() const;
    const QuickStartStep* step(int index) const;
    void showStep(int index);
    bool loadedDemo() const;

    QTextBrowser* browser() const;
    QPushButton* closeButton() const;
    NextButton* nextButton() const;
    NextButton* previousButton() const;
    QuickStartProgress* progress(int index) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void cancel();
    void nextStep();
    void previousStep();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadDemoProject();
    void finish();
    // The card's rectangle moved wholly onto the screen of the target; the
    // card is no larger than that screen.
    static QPoint fitOnScreen(const QRect& card, QWidget* target);
    static QRect screenArea(QWidget* target);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
