// Feeds arbitrary bytes to the image reader as a jpg, png or gif file would
// reach it: whatever Qt's decoders make of them, the reader answers with a
// raster of at most the raster limit a side or with a failure, never more.

#include "plugins/image-reader/image_reader.h"

#include "kernel/raster/raster.h"

#include <QBuffer>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Qt finds its image plug-ins through the application object.
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    static QCoreApplication* application = QCoreApplication::instance()
                                                 ? QCoreApplication::instance()
                                                 : new QCoreApplication(argc, argv);
    (void)application;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    for (const QByteArray& hint : {QByteArray(), QByteArray("png"), QByteArray("gif"), QByteArray("jpg")}) {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return 0;
        krel::Raster* read = nullptr;
        const krel::IOResult result = krel::image_reader::ImageReader::readRaster(&buffer, hint, &read);
        std::unique_ptr<krel::Raster> owned(read);
        if (result.first != (owned != nullptr))
            __builtin_trap();
        if (owned && (owned->width() > krel::Raster::MaxDimension || owned->height() > krel::Raster::MaxDimension
                      || owned->format() != krel::RGBA8))
            __builtin_trap();
    }
    return 0;
}
