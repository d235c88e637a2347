#pragma once
// Pastes the library items of the main clipboard (a count, then item
// records; they travel between projects) into the folder beside the first
// selected row, or the root. Pasted items whose ids the library already
// uses, or that an earlier pasted item uses, get fresh ids, so ids stay
// unique; a clashing top item is also named with " - Copy".
//
// GUI thread only.

#include "studio/commands/command.h"

#include <QClipboard>
#include <QList>

namespace krel {
class Library;
class LibraryItem;
} // namespace krel

namespace krel::standard {

class PasteItem : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit PasteItem(CommandContainer* container);
    ~PasteItem() override;

    Result execute(const CommandContext& context) const override;
    // Enabled while `enabled` holds and the main clipboard offers items.
    void changeEnabledState(bool enabled) override;

    // The clipboard's items, owned by the caller. Empty, with nothing
    // left behind, when the count cannot fit in the bytes or a record
    // cannot be read.
    static QList<LibraryItem*> readClipboardItems(const QByteArray& bytes);
    // Fresh ids (and " - Copy" for a clashing top item) as described above.
    static void makeIdsUnique(const QList<LibraryItem*>& items, const Library* library);

public slots:
    // Any clipboard's change (on X11 every text selection changes the
    // selection clipboard) re-tests what the main clipboard offers.
    void changed(QClipboard::Mode mode);

private:
    bool m_projectOpen = false;
};

} // namespace krel::standard
