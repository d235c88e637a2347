#pragma once
// Frameless, stay-on-top, application-modal questions that return at once
// and answer through a callback.

#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace krel {

enum class DialogButtonType { Yes = 0, No = 1, Cancel = 2, Ok = 3 };

// The common frame: switches the application's keyboard override on while
// shown, and off, fades out and deletes itself once answered.
class PopOver : public QWidget
{
    Q_OBJECT
public:
    explicit PopOver(QWidget* parent);
    ~PopOver() override;

protected:
    void showEvent(QShowEvent* event) override;
    // Ends the question: the override goes off before the answer runs.
    void finish();

private:
    bool m_finished = false;
    bool m_override = false;
};

class DialogPopOver : public PopOver
{
    Q_OBJECT
public:
    using Callback = std::function<void(DialogButtonType)>;
    DialogPopOver(const QString& message, const QVector<DialogButtonType>& buttons, Callback callback,
                  QWidget* parent = nullptr);

    // What pressing the button of that type does.
    void choose(DialogButtonType button);

private:
    Callback m_callback;
};

class AlertPopOver : public PopOver
{
    Q_OBJECT
public:
    AlertPopOver(const QString& message, std::function<void()> callback, QWidget* parent = nullptr);
    void dismiss();

private:
    std::function<void()> m_callback;
};

class TextInputPopOver : public PopOver
{
    Q_OBJECT
public:
    TextInputPopOver(const QString& title, const QString& text, std::function<void(QString)> callback,
                     QWidget* parent = nullptr);
    void confirm();

private:
    std::function<void(QString)> m_callback;
    QLineEdit* m_edit = nullptr;
};

} // namespace krel
