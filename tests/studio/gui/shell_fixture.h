/*
 * Gives the shell tests a freshly built interface and panels that report what is done to them.
 * SetUp registers test panel ids whose factories make recording panels, and then relaunches the
 * interface without a layout file. Panels inserted through the GUI manager append their
 * activations and key presses to one list owned by the fixture, so a test can check the order
 * across several panels. TearDown first releases the lock, obscured and keyboard states, since the
 * GUI manager is shared by all tests, and relaunches once more.
 */
#pragma once
// The GUI shell's tests: the real application object's GUI manager, test
// panels registered under their ids, and a fresh interface per test.

#include "studio/gui/krel_core.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/main_window.h"
#include "studio/gui/panel.h"
#include "studio/gui/panel_dock.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/widget_fixture.h"

#include <QFile>
#include <QStringList>

namespace krel::test {

// Records what happens to it, in order, into a shared list.
class RecordingPanel : public Panel
{
public:
    explicit RecordingPanel(const QByteArray& id, QStringList* log) : Panel(id), m_log(log)
    {
        connect(this, &Panel::activationToggled, this,
                [this](bool on) { record(on ? QStringLiteral("toggled on") : QStringLiteral("toggled off")); });
    }
    void didActivate() override { record(QStringLiteral("didActivate")); }
    void didDeactivate() override { record(QStringLiteral("didDeactivate")); }
    bool panelKeyPress(QKeyEvent* event) override
    {
        // Recorded before the base class sees the key, so keys taken by a panel command are in the
        // log too; acceptKeys only decides about the rest.
        record(QStringLiteral("key ") + QString::number(event->key()));
        // The panel's own commands run as in any panel.
        if (Panel::panelKeyPress(event))
            return true;
        return acceptKeys;
    }

    bool acceptKeys = true;

private:
    void record(const QString& what)
    {
        // A null log turns recording off.
        if (m_log)
            m_log->append(QString::fromUtf8(id()) + QLatin1Char(' ') + what);
    }
    QStringList* m_log;
};

class ShellTest : public WidgetTest
{
protected:
    GuiManager* gui() { return core().gui(); }

    static QString layoutPath() { return KrelCore::appDataPath() + QStringLiteral("/startup.layout"); }

    void SetUp() override
    {
        WidgetTest::SetUp();
        qRegisterMetaType<krel::Panel*>();
        for (const char* id : {"krel.test.panel.a", "krel.test.panel.b", "krel.test.panel.c", "krel.test.panel.d"}) {
            const QByteArray panelId(id);
            PluginFactory::installed()->registerPluginPanel(panelId, [this, panelId] { return new RecordingPanel(panelId, &log); });
        }
        relaunch();
    }

    void TearDown() override
    {
        // Loops because one call need not undo several nested ones.
        while (gui()->isLocked())
            gui()->setIsLocked(false);
        while (gui()->isObscured())
            gui()->setIsObscured(false);
        while (gui()->keyboardOverride())
            gui()->setKeyboardOverride(false);
        WidgetTest::TearDown();
        // Panels hold the address of log, so their interface is replaced while the fixture still
        // exists.
        relaunch();
    }

    // The interface as a start without a layout file builds it.
    void relaunch()
    {
        gui()->destroyInterface();
        QFile::remove(layoutPath());
        gui()->launchInterface();
        settle();
    }

    // Null when the inserted panel is not a recording one.
    RecordingPanel* insert(const char* id, unsigned int window = 0)
    {
        return dynamic_cast<RecordingPanel*>(gui()->insertPanel(QByteArray(id), window));
    }

    static PanelDock* dockOf(Panel* panel)
    {
        // Starts at the parent, so the nearest enclosing dock wins; a null or undocked panel gives
        // null.
        for (QWidget* up = panel ? panel->parentWidget() : nullptr; up; up = up->parentWidget()) {
            if (auto* dock = qobject_cast<PanelDock*>(up))
                return dock;
        }
        return nullptr;
    }

    QStringList log;
};

} // namespace krel::test
