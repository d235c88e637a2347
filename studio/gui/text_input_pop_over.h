#pragma once
// A one-line text prompt with "Yes" and "No". The callback receives the
// entered text when Yes is pressed with a non-empty text, and is never
// called otherwise.

#include "studio/gui/abstract_pop_over.h"


#include <functional>

class QLineEdit;

namespace krel {


class TextInputPopOver : public AbstractPopOver
{
    Q_OBJECT
public:
    TextInputPopOver(const QString& prompt, const QString& text, std::function<void(QString)> callback,
                     QWidget* parent = nullptr);
    ~TextInputPopOver() override;

    QLineEdit* lineEdit() const { return m_edit; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void textChanged(const QString& text);

protected:
    void buttonPressed(DialogButton* button) override;
    void buildAnimationComplete() override;
    void showEvent(QShowEvent* event) override;

private:
    std::function<void(QString)> m_callback;
    QString m_text;
    QLineEdit* m_edit = nullptr;
    DialogButton* m_yes = nullptr;
};

} // namespace krel
