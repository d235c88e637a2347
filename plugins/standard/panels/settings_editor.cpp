/*
 * Lists the settings pages as buttons and fetches a page from the settings store when it is
 * selected. Buttons and ids are added in step, so the index given to pageDidSelect finds the
 * matching id. SettingsEditor creates this widget at once but places it in a layout in init.
 */
#include "plugins/standard/panels/settings_editor.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/parameter_views/settings_page.h"
#include "studio/widgets/flush_layout.h"

#include <QVBoxLayout>

namespace krel::standard {

const QByteArray SettingsEditor::PanelId = QByteArrayLiteral("krel.panel.settings_editor");

SettingsPagedWidget::SettingsPagedWidget(QWidget* parent) : PagedWidget(parent)
{
    if (Settings* settings = core::settings()) {
        for (const QByteArray& id : settings->pageIds()) {
            addPage(translateString(id));
            m_pageIds.append(id);
        }
    }
    // Selecting waits until the ids are filled, since pageDidSelect rejects an index outside them.
    if (!m_pageIds.isEmpty())
        selectPage(0);
}

SettingsPagedWidget::~SettingsPagedWidget() = default;

void SettingsPagedWidget::pageDidSelect(int index)
{
    if (index < 0 || index >= m_pageIds.size())
        return;
    Settings* settings = core::settings();
    SettingsPage* page = settings ? settings->pageForId(m_pageIds.at(index)) : nullptr;
    if (!page)
        return;
    page->layoutParameters();
    setContentWidget(page);
}

SettingsEditor::SettingsEditor() : Panel(PanelId)
{
    m_paged = new SettingsPagedWidget(this);
}

SettingsEditor::~SettingsEditor() = default;

void SettingsEditor::init()
{
    Panel::init();
    auto* layout = flushLayout<QVBoxLayout>();
    layout->addWidget(m_paged);
    setPanelLayout(layout);
}

} // namespace krel::standard
