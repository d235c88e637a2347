/*
 * Flushes a QSaveFile explicitly, checks its error before and after, and commits only if none
 * shows, cancelling otherwise.
 */
#include "studio/core/save_file.h"

#include <QSaveFile>

namespace krel {

bool commitSaveFile(QSaveFile& file)
{
    if (!file.isOpen())
        return false;
    const bool written = file.error() == QFileDevice::NoError && file.flush() && file.error() == QFileDevice::NoError;
    if (written && file.commit())
        return true;
    file.cancelWriting();
    return false;
}

} // namespace krel
