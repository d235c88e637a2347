#pragma once
// Small choosers the editors share: a row of mutually exclusive push
// buttons that each carry an index and a value (`ButtonGroup`), and a large
// push button that paints its own icon and caption (`IconGroupButton`).
//
// Threading: GUI thread only.

#include <QIcon>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>

class QAbstractButton;

namespace krel {

class ButtonGroup : public QWidget
{
    Q_OBJECT
public:
    explicit ButtonGroup(QWidget* parent = nullptr);
    ~ButtonGroup() override;

    // The group takes the button into its row; the first button added is
    // checked.
    void addButton(QPushButton* button, const QString& text, const QVariant& data);
    QPushButton* addIcon(const QIcon& icon, const QString& text, const QVariant& data);

    // Applies to buttons added later: with the flag off their text is only
    // their tool tip.
    void setIsTextVisible(bool visible);
    bool isTextVisible() const;
    void setIconSize(const QSize& size);

    int buttonCount() const;
    int currentIndex() const;

public slots:
    // Checks the button at the index (past the end: the last one) and
    // emits nothing. A negative index changes nothing.
    void setCurrentIndex(int index);
    void buttonClicked(QAbstractButton* button);

signals:
    void indexSelected(int index);
    void buttonSelected(QVariant variant);

private:
    struct Impl;
    Impl* d;
};

class IconGroupButton : public QPushButton
{
    Q_OBJECT
public:
    // Where the icon and the caption go over the push button.
    enum IconLayout : int {
        // Icon and caption share the left half.
        IconLeftHalf = 0,
        // The plain push button, nothing painted over it.
        PlainButton = 1,
        // Icon above a caption strip 30 pixels high.
        IconAboveSmallText = 2,
        // Icon above a caption strip 40 pixels high.
        IconAboveLargeText = 3,
    };

    IconGroupButton(const QIcon& icon, const QString& caption, IconLayout layout);

    QIcon groupIcon() const { return m_icon; }
    QString caption() const { return m_caption; }
    IconLayout iconLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_icon;
    QString m_caption;
    IconLayout m_layout;
};

} // namespace krel
