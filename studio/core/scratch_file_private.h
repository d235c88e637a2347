#pragma once
// The scratch file's fields, shared with the files of higher floors that
// define its event and node members.

#include "studio/core/scratch_file.h"

#include <QString>
#include <QUuid>

#include <memory>

namespace krel {

class EventDispatcher;
class ScratchCommit;

struct ScratchFile::Impl
{
    // Made when the first listener comes; the shared pointer carries its
    // own deleter, so the file's users never need the dispatcher's
    // definition.
    std::shared_ptr<EventDispatcher> dispatcher;
    QUuid id;
    QString extension = QStringLiteral("tmp");
    bool loaded = false;
    int type = 0;
    ScratchManager* manager = nullptr;
    // The write handed to the committing thread last.
    std::shared_ptr<ScratchCommit> commit;
};

} // namespace krel
