#pragma once
// A row of mutually exclusive push buttons; each carries its index and a
// caller's value, and a click reports both.
//
// Scaffolding (least version): only what the option parameter view calls.
//
// Threading: GUI thread only.

#include <QIcon>
#include <QSize>
#include <QVariant>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QPushButton;

namespace krel {

class ButtonGroup : public QWidget
{
    Q_OBJECT
public:
    explicit ButtonGroup(QWidget* parent = nullptr);
    ~ButtonGroup() override;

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
    // Emits nothing.
    void setCurrentIndex(int index);
    void buttonClicked(QAbstractButton* button);

signals:
    void indexSelected(int index);
    void buttonSelected(QVariant variant);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
