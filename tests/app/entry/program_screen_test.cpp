// The real program on a virtual X screen: its window with the menu bar, the
// tool bars and the default docks matches the reference picture, and
// quitting writes "startup.layout", from which the next start shows the
// same docks in the same areas.

#include "studio/gui/layout_file.h"
#include "support/picture_output.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace program_screen_test {

QString programDirectory()
{
    return QStringLiteral(KREL_PROGRAM_DIR);
}

QString referencePath()
{
    return QDir::cleanPath(QStringLiteral(KREL_TEST_DATA_DIR) + QStringLiteral("/../../references/program_window.png"));
}

// The screen of a virtual X server, read from the XWD file it keeps its
// frame buffer in (big-endian header, pixels in the server's order).
QImage readFrameBuffer(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The highest field read below is number 19, which ends at byte 80, so this length covers all
    // of them.
    if (bytes.size() < 100)
        return {};
    auto field = [&](int index) { return qFromBigEndian<quint32>(bytes.constData() + 4 * index); };
    const quint32 headerSize = field(0);
    const int width = int(field(4));
    const int height = int(field(5));
    const quint32 bitsPerPixel = field(11);
    const quint32 bytesPerLine = field(12);
    const quint32 colours = field(19);
    // The colour table lies between header and pixels, with 12 bytes an entry: a header of 160
    // bytes and 256 colours put the first pixel at 160 + 3072 = 3232.
    const qint64 offset = qint64(headerSize) + qint64(colours) * 12;
    // The sum is done in 64 bits so that large header values cannot wrap. A file shorter than its
    // header promises gives a null image, which startProgram treats as not ready yet.
    if (bitsPerPixel != 32 || width <= 0 || height <= 0 || offset + qint64(bytesPerLine) * height > bytes.size())
        return {};
    const QImage view(reinterpret_cast<const uchar*>(bytes.constData() + offset), width, height, int(bytesPerLine),
                      QImage::Format_RGB32);
    // `view` only borrows the memory of `bytes`, which ends with this function, so the pixels have
    // to be copied.
    return view.copy();
}

// Fraction of pixels whose channels all lie within the tolerance.
double matchingFraction(const QImage& got, const QImage& reference, int tolerance)
{
    // A reference that could not be loaded has size zero and so counts as no match.
    if (got.size() != reference.size())
        return 0.0;
    // Both pictures need 32-bit pixels before their lines can be read as QRgb.
    const QImage a = got.convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.convertToFormat(QImage::Format_RGB32);
    qint64 matching = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The worst channel decides: (10, 20, 30) against (12, 29, 30) gives 9 and fails a
            // tolerance of 8.
            const int d = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                    std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
            if (d <= tolerance)
                ++matching;
        }
    }
    return double(matching) / (double(a.width()) * a.height());
}

::testing::AssertionResult matchesReference(const QImage& got, const QString& name)
{
    // In this mode nothing is compared. Both calls in the test write the same file, so the picture
    // of the second start is the one that stays.
    if (qEnvironmentVariableIntValue("KREL_UPDATE_REFERENCES") == 1) {
        QDir().mkpath(QFileInfo(referencePath()).absolutePath());
        return got.save(referencePath()) ? ::testing::AssertionSuccess()
                                         : ::testing::AssertionFailure() << "cannot write the reference";
    }
    const QImage reference(referencePath());
    const double fraction = matchingFraction(got, reference, 8);
    // On the 800 x 600 screen, up to 2400 of the 480000 pixels may differ.
    if (fraction >= 0.995)
        return ::testing::AssertionSuccess();
    const QString actual = krel::test::actualPicturePath(name);
    got.save(actual);
    return ::testing::AssertionFailure() << name.toStdString() << ": " << fraction * 100.0
                                         << " % of pixels within 8; the picture got is " << actual.toStdString();
}

// Gives a test its own virtual X server and a temporary directory tree for the program's home,
// data, configuration and runtime files. Several starts within one test share that tree, which
// lets the second start find the layout saved by the first.
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (m_xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps brings it)";
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"home", "data", "config", "run", "fb"})
            QDir(m_root.path()).mkpath(QString::fromLatin1(folder));
        // The XDG rules want the runtime directory open to its owner alone.
        QFile::setPermissions(path("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        startServer();
    }

    void TearDown() override
    {
        // This also runs after a skipped or failed SetUp, when there may be no server to stop.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }

    QString path(const char* folder) const { return m_root.path() + QLatin1Char('/') + QString::fromLatin1(folder); }

    void startServer()
    {
        // A display number nobody uses: the lock file tells.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Numbers run from 90 to 489. Process 1234 tries 124 first and 131 next, so test
            // processes running side by side tend to start from different displays.
            const int number = 90 + int((::getpid() + attempt * 7) % 400);
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            m_display = QStringLiteral(":%1").arg(number);
            m_server.start(m_xvfb, {m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                                    QStringLiteral("800x600x24"), QStringLiteral("-fbdir"), path("fb"),
                                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForStarted(5000))
                continue;
            QElapsedTimer timer;
            timer.start();
            // A started process does not accept clients yet; its socket tells when it does. The
            // loop also ends early when the server exits, for instance because another one took
            // the number.
            while (timer.elapsed() < 10000 && m_server.state() != QProcess::NotRunning
                   && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                QThread::msleep(50);
            if (m_server.state() == QProcess::Running && QFileInfo::exists(path("fb") + QStringLiteral("/Xvfb_screen0")))
                return;
            // The same QProcess is started again by the next attempt, so the old server has to be
            // gone first.
            m_server.kill();
            m_server.waitForFinished(2000);
        }
        // This leaves only startServer, but a fatal failure during SetUp keeps the test body from
        // running.
        FAIL() << "no virtual X server could be started";
    }

    QProcessEnvironment environment() const
    {
        // Starts from the caller's environment and redirects the home and XDG directories, so the
        // user's own layout is neither read nor overwritten.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        // Keeps the program off the session bus of the desktop the test is run from.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return env;
    }

    QString layoutFile() const { return path("data") + QStringLiteral("/BrevancorSystems/Brevancor/startup.layout"); }

    // Starts the program and waits until the screen has held still for a
    // while; returns the screen.
    QImage startProgram(QProcess& program)
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(programDirectory() + QStringLiteral("/Brevancor"), QStringList());
        if (!program.waitForStarted(10000))
            return {};
        const QString screen = path("fb") + QStringLiteral("/Xvfb_screen0");
        // Taken right after the start as the picture of a bare screen; frames equal to it do not
        // count as the program's window.
        const QImage empty = readFrameBuffer(screen);
        QImage last;
        QElapsedTimer timer;
        timer.start();
        QElapsedTimer still;
        while (timer.elapsed() < 120000 && program.state() == QProcess::Running) {
            QThread::msleep(250);
            const QImage now = readFrameBuffer(screen);
            if (now.isNull() || now == empty) {
                still.invalidate();
                continue;
            }
            // Each change restarts the clock. With a look every 250 ms, a picture is returned once
            // it has stayed the same for more than 2.5 seconds; a null image means that the
            // program ended or two minutes passed.
            if (now != last) {
                last = now;
                still.start();
            } else if (still.isValid() && still.elapsed() > 2500) {
                return now;
            }
        }
        return {};
    }

    void quitProgram(QProcess& program)
    {
        // On Unix this sends SIGTERM. The test reads the layout written during this exit, so the
        // program gets a full minute before it is killed.
        program.terminate();
        if (!program.waitForFinished(60000))
            program.kill();
    }

    QString m_xvfb;
    QString m_display;
    // Declared before the server, so the directory is removed only after the server object is
    // destroyed.
    QTemporaryDir m_root;
    QProcess m_server;
};

TEST_F(ProgramTest, TheWindowMatchesItsReferenceAndTheLayoutComesBack)
{
    QProcess first;
    const QImage shown = startProgram(first);
    ASSERT_FALSE(shown.isNull()) << "the program showed no window";
    EXPECT_TRUE(matchesReference(shown, QStringLiteral("program_window")));
    quitProgram(first);

    // The shipped default, copied at the first start, and what quitting
    // wrote hold the same docks in the same areas.
    krel::LayoutFile shipped;
    krel::LayoutFile written;
    QFile defaults(programDirectory() + QStringLiteral("/defaults/startup.layout"));
    QFile saved(layoutFile());
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << "quitting writes the layout";
    ASSERT_TRUE(krel::LayoutFile::read(defaults.readAll(), &shipped));
    ASSERT_TRUE(krel::LayoutFile::read(saved.readAll(), &written));
    // Has to stop the test on a mismatch, as the loop below indexes both lists with one counter.
    ASSERT_EQ(written.windows.size(), shipped.windows.size());
    for (int i = 0; i < shipped.windows.size(); ++i)
        EXPECT_EQ(written.windows.at(i).docks, shipped.windows.at(i).docks);

    QProcess second;
    const QImage again = startProgram(second);
    ASSERT_FALSE(again.isNull());
    // The same reference serves again; the other name keeps a failed picture from overwriting that
    // of the first start.
    EXPECT_TRUE(matchesReference(again, QStringLiteral("program_window_again")));
    quitProgram(second);
}

} // namespace program_screen_test
