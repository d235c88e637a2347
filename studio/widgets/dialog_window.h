#pragma once
// The base of the application's dialogs: a modal window with an optional
// menu bar, a content area the derived dialog fills, and an "Accept" and a
// "Cancel" button. The buttons and the window's close request become one
// sequence of hooks and signals: a derived dialog can refuse to close
// (`allowAccept`, `allowReject`), act on the outcome (`acceptDialog`,
// `rejectDialog`), and its opener learns the end of editing through
// `dialogAccepted` or `dialogRejected`, each sent once.

#include <QDialog>

#include <memory>

class QLayout;
class QMenuBar;
class QPushButton;

namespace krel {

class DialogWindow : public QDialog
{
    Q_OBJECT
public:
    explicit DialogWindow(QWidget* parent = nullptr);
    ~DialogWindow() override;

    void setContentLayout(QLayout* layout);
    void setAcceptText(const QString& text);
    void setDeclineText(const QString& text);
    void setEnableAcceptance(bool enable);

    QMenuBar* menuBar() const;
    void setMenubarVisible(bool visible);

    QPushButton* acceptButton() const;
    QPushButton* cancelButton() const;

public slots:
    void acceptSlot();
    void rejectSlot();

signals:
    void dialogAccepted();
    void dialogRejected();

protected:
    virtual void acceptDialog();
    virtual void rejectDialog();
    virtual bool allowAccept();
    virtual bool allowReject();

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
