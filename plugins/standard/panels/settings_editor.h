#pragma once
// The panel in which the application settings are edited: one page button
// per settings page registered with the settings store, highest order
// first, and below them the selected page. Every selection builds the page
// anew from the stored settings, so a page never shows stale values.
//
// Threading: GUI thread only.

#include "studio/gui/panel.h"
#include "studio/widgets/paged_widget.h"

#include <QByteArray>
#include <QVector>

namespace krel::standard {

class SettingsPagedWidget : public PagedWidget
{
    Q_OBJECT
public:
    // One button per registered page; the first is selected.
    explicit SettingsPagedWidget(QWidget* parent = nullptr);
    ~SettingsPagedWidget() override;

    QVector<QByteArray> pageIds() const { return m_pageIds; }

protected:
    void pageDidSelect(int index) override;

private:
    QVector<QByteArray> m_pageIds;
};

class SettingsEditor : public Panel
{
    Q_OBJECT
public:
    static const QByteArray PanelId;

    SettingsEditor();
    ~SettingsEditor() override;

    void init() override;

    SettingsPagedWidget* pagedWidget() const { return m_paged; }

private:
    SettingsPagedWidget* m_paged = nullptr;
};

} // namespace krel::standard
