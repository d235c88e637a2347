#pragma once
// The application's main window. Closing it asks the application to quit
// (which may ask to save first), so the window itself never just closes.

#include <QMainWindow>

namespace krel {

class GuiManager;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(GuiManager* manager, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    GuiManager* m_manager;
};

} // namespace krel
