// The "Pick Raster" dialog tried as a new user would: the source page, the
// file browser, the clipboard and the processing page's Finish.

#include "studio/widgets/widget_fixture.h"

#include "kernel/raster/raster.h"
#include "studio/parameter_views/raster_process_stack_widget.h"
#include "studio/parameter_views/raster_process_stage.h"
#include "studio/plugins/io_plugin.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/process_raster_widget.h"
#include "studio/widgets/raster_input_dialog.h"
#include "studio/widgets/raster_prep_dialog.h"
#include "studio/widgets/raster_viewport.h"
#include "studio/widgets/raster_source_widgets.h"

#include <QClipboard>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>

namespace krel::test {
namespace raster_input_dialog_test {

// The program's readers come with plug-ins, which this program has none
// of: a PNG reader of its own stands in for them.
class PngReader : public RasterIOPlugin
{
public:
    // Claims the single extension png, which is what makes rasterInputExtensions() non-empty and
    // so lets hasReader() answer true.
    PngReader() : RasterIOPlugin("krel.test.png_reader", {QStringLiteral("png")}, IOPlugin::Input | IOPlugin::RasterFeature) {}
    IOResult loadRasterFromFile(QFile* file, Raster** raster) const override
    {
        // Decoding goes by the file's name, with the format forced to PNG, so the contents decide
        // and not the suffix: broken.png holds plain text and ends in the "unreadable" result.
        // *raster is written only on success, and the caller receives an object made with new.
        QImage image;
        if (!image.load(file->fileName(), "PNG"))
            return {false, QStringLiteral("unreadable")};
        *raster = new Raster(image.convertToFormat(QImage::Format_ARGB32), true);
        return {true, QString()};
    }
};

class RasterInputDialogTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // QSignalSpy stores signal arguments as QVariants, so the type carried by rasterCreated
        // has to be known to the meta-type system before a test spies on it.
        qRegisterMetaType<krel::Raster>("krel::Raster");
        // The factory is handed the reader's address, so the reader has static storage and
        // outlives the single test. The check for an empty list keeps later tests from registering
        // it a second time.
        static PngReader reader;
        if (PluginFactory::current()->rasterInputExtensions().isEmpty())
            PluginFactory::current()->registerPluginIO(&reader);
        // The clipboard and the settings outlive a test. Both are reset here so that neither a
        // raster nor a remembered folder from an earlier test shows up in the next dialog.
        QApplication::clipboard()->clear();
        QSettings().remove(QStringLiteral("app/rasterinputpath"));
    }
    RasterInputDialog* open() { return show(new RasterInputDialog, QSize(800, 500)); }
    static bool hasReader() { return !PluginFactory::current()->rasterInputExtensions().isEmpty(); }
    // The clipboard takes ownership of the QMimeData, which is why nothing deletes it here. The
    // bytes go in unchecked, so a test can also plant damaged ones.
    static void putOnClipboard(const QByteArray& bytes)
    {
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(Raster::RasterMime), bytes);
        QApplication::clipboard()->setMimeData(data);
    }
    // Uses the raster's own stream operator, giving the form that rasterFromClipboard() is
    // expected to read back; the garbage test cuts such a record short.
    static QByteArray record(const Raster& raster)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << raster;
        return bytes;
    }
};

TEST_F(RasterInputDialogTest, TheSourcePageAloneOffersNoNavigation)
{
    RasterInputDialog* dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Pick Raster"));
    EXPECT_FALSE(dialog->backButton()->isEnabled());
    EXPECT_FALSE(dialog->nextButton()->isEnabled());
    EXPECT_FALSE(dialog->finishButton()->isVisible());
    auto* source = qobject_cast<RasterSelectSourceWidget*>(dialog->currentPage());
    ASSERT_NE(source, nullptr);
    // SetUp cleared the clipboard, so there is nothing to offer and the button has to be off.
    EXPECT_FALSE(source->clipboardButton()->isEnabled());
    // Escape does not close it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(RasterInputDialogTest, TheClipboardRasterGoesThroughToFinish)
{
    Raster raster(20, 10, RGBA8, Color(0, 0, 1, 0, 1));
    // The clipboard is filled before the dialog opens, so the test does not depend on an open page
    // noticing a later change.
    putOnClipboard(record(raster));
    RasterInputDialog* dialog = open();
    auto* source = qobject_cast<RasterSelectSourceWidget*>(dialog->currentPage());
    ASSERT_TRUE(source->clipboardButton()->isEnabled());
    click(source->clipboardButton());
    auto* process = qobject_cast<ProcessRasterWidget*>(dialog->currentPage());
    ASSERT_NE(process, nullptr);
    // The page works on the framework's process stack and shows the raster
    // in the zoomable preview.
    auto* stage = dynamic_cast<RasterProcessStackStage*>(process->stage());
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(stage->stack()->isVisibleTo(process));
    EXPECT_TRUE(stage->stack()->isStackEmpty());
    EXPECT_EQ(process->preview(), stage->viewport());
    EXPECT_TRUE(dialog->finishButton()->isVisible());
    EXPECT_FALSE(dialog->nextButton()->isVisible());
    EXPECT_TRUE(dialog->backButton()->isEnabled());
    // The division is in whole numbers and drops the remainder, so 1999 bytes would read as 1Kb.
    // The label has to round the same way for the texts to match.
    EXPECT_EQ(process->infoLabel()->text(),
              QStringLiteral("20 x 10px   Memory: ") + QString::number(raster.memoryUsage() / 1000u) + QStringLiteral("Kb"));

    // Back hides Finish again; choosing the clipboard again builds a new page.
    click(dialog->backButton());
    EXPECT_FALSE(dialog->finishButton()->isVisible());
    EXPECT_TRUE(dialog->nextButton()->isVisible());
    // The very same page object comes back, not a rebuilt one, so the source pointer taken earlier
    // can be clicked again below.
    EXPECT_EQ(dialog->currentPage(), source);
    click(source->clipboardButton());

    // The spy is attached before Finish is clicked, as it records only what is emitted after its
    // construction.
    QSignalSpy created(dialog, &RasterInputDialog::rasterCreated);
    click(dialog->finishButton());
    ASSERT_EQ(created.count(), 1);
    // The outer first() is the one emission, the inner one its first argument; value() copies the
    // raster out of the variant.
    const Raster out = created.first().first().value<Raster>();
    EXPECT_EQ(out.width(), 20u);
    EXPECT_EQ(out.height(), 10u);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(RasterInputDialogTest, GarbageClipboardDataChangesNothing)
{
    // Four kinds of damage: no bytes, a few stray ones, a real record cut after 20 bytes, and a
    // run of 0xff. The second needs its explicit length of 11 (four escaped bytes and seven
    // letters), because it starts with a zero byte and would otherwise be taken for an empty
    // string.
    const QList<QByteArray> cases = {QByteArray(), QByteArray("\x00\x00\x00\x05garbage", 11),
                                     record(Raster(4, 4, RGBA8, Color())).left(20),
                                     QByteArray(64, '\xff')};
    for (const QByteArray& bytes : cases) {
        putOnClipboard(bytes);
        RasterInputDialog* dialog = open();
        auto* source = qobject_cast<RasterSelectSourceWidget*>(dialog->currentPage());
        Raster read;
        EXPECT_FALSE(RasterSelectSourceWidget::rasterFromClipboard(read));
        // The button is forced on so that the click reaches its handler whatever state the page
        // gave it. The handler itself must then turn the data down: the page stays current and no
        // second one is pushed.
        source->clipboardButton()->setEnabled(true);
        click(source->clipboardButton());
        EXPECT_EQ(dialog->currentPage(), source);
        EXPECT_EQ(dialog->pageCount(), 1);
    }
}

TEST_F(RasterInputDialogTest, ClipboardImagesAreTakenAsRasters)
{
    QImage image(6, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // setImage() offers ordinary image data without the program's own raster type, so
    // rasterFromClipboard() has to fall back to the image.
    QApplication::clipboard()->setImage(image);
    Raster read;
    ASSERT_TRUE(RasterSelectSourceWidget::rasterFromClipboard(read));
    EXPECT_EQ(read.width(), 6u);
    EXPECT_EQ(read.height(), 3u);
}

TEST_F(RasterInputDialogTest, TheFilePageEnablesNextOnlyForFiles)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("inner"));
    QImage image(5, 4, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(folder.path() + QStringLiteral("/green.png")));
    QFile broken(folder.path() + QStringLiteral("/broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // Stored before the dialog opens, because the file page takes its starting folder from this
    // key, as the path field shows below.
    QSettings().setValue(QStringLiteral("app/rasterinputpath"), folder.path());

    RasterInputDialog* dialog = open();
    auto* source = qobject_cast<RasterSelectSourceWidget*>(dialog->currentPage());
    click(source->fileButton());
    auto* files = qobject_cast<RasterFileSourceWidget*>(dialog->currentPage());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->pathEdit()->text(), folder.path());
    QFileSystemModel* model = files->model();
    // QFileSystemModel reads folders on a thread of its own, so the rows arrive some time after
    // the page is shown. Three are awaited: inner, green.png and broken.png.
    ASSERT_TRUE(spinUntil([&] { return model->rowCount(files->view()->rootIndex()) >= 3; }, 5000));
    const QModelIndex inner = model->index(folder.path() + QStringLiteral("/inner"));
    const QModelIndex green = model->index(folder.path() + QStringLiteral("/green.png"));
    const QModelIndex bad = model->index(folder.path() + QStringLiteral("/broken.png"));
    files->view()->setCurrentIndex(inner);
    EXPECT_FALSE(dialog->nextButton()->isEnabled());
    // The broken picture enables Next as well: the page only tells files from folders here, and
    // the contents are first tried when Next is clicked.
    files->view()->setCurrentIndex(bad);
    EXPECT_TRUE(dialog->nextButton()->isEnabled());
    if (!hasReader())
        GTEST_SKIP() << "no raster reader is registered in this program";
    // An unloadable file leaves the page.
    click(dialog->nextButton());
    EXPECT_EQ(dialog->currentPage(), files);
    // A failed load must not disturb the remembered folder.
    EXPECT_EQ(QSettings().value(QStringLiteral("app/rasterinputpath")).toString(), folder.path());
    // A double click on a file is Next.
    files->doubleClicked(green);
    auto* process = qobject_cast<ProcessRasterWidget*>(dialog->currentPage());
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->sourceRaster().width(), 5u);
    // What is remembered is the folder holding the file, not the file itself; path() strips the
    // last part of the name.
    EXPECT_EQ(QSettings().value(QStringLiteral("app/rasterinputpath")).toString(),
              QFileInfo(folder.path() + QStringLiteral("/green.png")).path());
}

TEST_F(RasterInputDialogTest, IconsAreMadeOncePerFileAndModification)
{
    if (!hasReader())
        GTEST_SKIP() << "no raster reader is registered in this program";
    QTemporaryDir folder;
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QString path = folder.path() + QStringLiteral("/blue.png");
    ASSERT_TRUE(image.save(path));
    CustomIconProvider provider;
    // The first ask answers at once with the file's usual icon; the picture
    // is made on the provider's own thread.
    provider.icon(QFileInfo(path));
    // readyIcon() stays null until the thread has delivered, so the test polls it for up to five
    // seconds instead of expecting the picture at once.
    ASSERT_TRUE(spinUntil([&] { return !provider.readyIcon(QFileInfo(path)).isNull(); }, 5000));
    // Both further asks come after the picture is ready and must be answered from it, leaving the
    // count at the one load made so far.
    provider.icon(QFileInfo(path));
    provider.icon(QFileInfo(path));
    EXPECT_EQ(provider.loadCount(), 1);
    // A changed file is loaded again.
    image.fill(Qt::red);
    QFile::remove(path);
    ASSERT_TRUE(image.save(path));
    QFile touched(path);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // The time is pushed 60 seconds ahead because a rewrite right after the first save could fall
    // within the file system's time resolution and look unmodified.
    touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    touched.close();
    provider.icon(QFileInfo(path));
    ASSERT_TRUE(spinUntil([&] { return provider.loadCount() == 2; }, 5000));
    const QImage small = CustomIconProvider::iconImage(path);
    // The longer side becomes 48 and the ratio is kept: 48 / 300 = 0.16, and 200 * 0.16 = 32.
    EXPECT_EQ(small.size(), QSize(48, 32));
}

TEST_F(RasterInputDialogTest, ClosingBeforeALateResultIsSafe)
{
    Raster raster(8, 8, RGBA8, Color(1, 1, 1, 0, 1));
    QPointer<RasterInputDialog> dialog = new RasterInputDialog;
    dialog->show();
    dialog->pushProcessPage(raster);
    // A QPointer turns null when its object is destroyed, which is how the test sees that Back
    // disposes of the page once events have run.
    QPointer<RasterInputPage> page = dialog->currentPage();
    click(dialog->backButton());
    settle();
    EXPECT_TRUE(page.isNull());
    delete dialog.data();
    // Events run once more after the dialog is gone, so that anything still queued for it or its
    // page would be delivered now, within this test.
    settle();
}

TEST_F(RasterInputDialogTest, ThePrepDialogScalesDown)
{
    Raster raster(40, 20, RGBA8, Color(1, 0, 0, 0, 1));
    QPointer<RasterPrepDialog> dialog = show(new RasterPrepDialog(&raster), QSize(400, 200));
    // The raster's own width is the upper limit, so the dialog can shrink a raster but not enlarge
    // it.
    EXPECT_EQ(dialog->widthBox()->maximum(), 40);
    EXPECT_EQ(dialog->heightBox()->value(), 20);
    dialog->widthBox()->setValue(20);
    dialog->heightBox()->setValue(10);
    QSignalSpy accepted(dialog.data(), &DialogWindow::dialogAccepted);
    Raster* result = nullptr;
    // The raster is fetched while the signal is being delivered, when the dialog still exists;
    // after settle() it has deleted itself. The result belongs to the receiver, hence the delete
    // below.
    QObject::connect(dialog.data(), &DialogWindow::dialogAccepted, [&] { result = dialog->raster(); });
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->width(), 20u);
    EXPECT_EQ(result->height(), 10u);
    delete result;
    settle();
    EXPECT_TRUE(dialog.isNull());
}

} // namespace raster_input_dialog_test
} // namespace krel::test
