// The look-inside views with real widgets: a preset's chain from the simulated
// device and from a .prst file with no device, the IR preview and the tone-model
// card before their imports, in English and in Chinese.
#include "source_tree.h"
#include "test_main.h"

#include "../core/data_fixture.h"
#include "../core/preset_bytes.h"

#include "ir_plot.h"
#include "pages/home/home_menu_widget.h"
#include "pages/look_inside/chain_panel.h"
#include "pages/look_inside/look_dialogs.h"
#include "pages/look_inside/look_imports.h"
#include "readers/byte_order.h"
#include "readers/prst_file.h"
#include "resource/localizations.h"
#include "scripted_ui_host.h"
#include "wav_builder.h"
#include "widget/root_navigator.h"
#include "widget/st_button.h"
#include "widget/st_text.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace tst_look_inside_views {

using namespace Qt::StringLiterals;
using namespace DataFixture;

namespace {

// Name of the simulated device that connectCinderDeck connects.
constexpr const char *cinderDeck = "Cinder Deck";

// A preset of "Ember Scout" (its catalogue names the modules): gate, drive
// (switched off), amp, cab, reverb.
QByteArray emberScoutFile()
{
    using namespace PresetBytes;
    Bytes words;
    // Thirty floats, six per module in slot order (gate, drive, amp, cab, reverb); unused
    // parameters are 0.
    for (const float v : std::initializer_list<float> {-40.f,
                                                       120.f,
                                                       0,
                                                       0,
                                                       0,
                                                       0,
                                                       /* drive */ 70.f,
                                                       45.f,
                                                       60.f,
                                                       0,
                                                       0,
                                                       0,
                                                       /* amp */ 55.f,
                                                       60.f,
                                                       40.f,
                                                       65.f,
                                                       50.f,
                                                       72.f,
                                                       /* cab */ 2.f,
                                                       80.f,
                                                       0,
                                                       0,
                                                       0,
                                                       0,
                                                       /* reverb */ 3.5f,
                                                       20.f,
                                                       35.f,
                                                       0,
                                                       0,
                                                       0})
        words << floatWord(v);
    // The slot mask 0b11101 has bit 1 clear, which leaves the second slot, the drive, switched
    // off, as switchedOffBlocksAreDimmed checks. "Warm Lead" becomes the panel's heading.
    const Bytes payload = PresetBytes::payload(
        record(255, inner({{0, 9, 0, 1}, PresetBytes::text("Ember Scout", 16)})) + slotDefine(5, 6)
            + record(1, inner({le(85, 2), le(112, 2)}))
            + slotRecord(0b11101, {1001, 2001, 3001, 4001, 8001}, 6, words),
        4, "Warm Lead");
    // brokenPresetFileWarns flips one byte of this encoded file to break its checksum.
    return PrstFile::encode(PresetBytes::text("Ember Scout", 16), payload);
}

// The coroutines under test, run to their end while the test clicks.
QCoro::Task<> previewInto(std::optional<IRPickerResult> *result)
{
    // The task is held before awaiting, so the caller resumes at once while the test clicks;
    // *result is written only when picking ends.
    QCoro::Task<IRPickerResult> picking = LookImports::pickAndPreviewIr();
    *result = co_await picking;
}

QCoro::Task<> confirmInto(QString path, std::optional<bool> *answer)
{
    // Same pattern as previewInto; *answer stays empty until the confirmation dialog is closed.
    QCoro::Task<bool> asking = LookImports::confirmToneModel(path);
    *answer = co_await asking;
}

bool write(const QString &path, const QByteArray &bytes)
{
    // Returns true only if the file opened and every byte was written.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The chain, preview and plot views are checked with real widgets on a 950×740 window whose
// navigator is made current. A recording host answers file dialogs and collects toasts, and one
// temporary directory holds the files the tests write.
class TestLookInsideViews : public QObject
{
    Q_OBJECT

private:
    SimTestFixture _fixture;
    // Refers into _fixture, so it stays valid for the whole test case.
    Sim &_sim = _fixture.sim;
    std::unique_ptr<ScriptedUiHost> _host;
    std::unique_ptr<QWidget> _window;
    RootNavigator *_navigator = nullptr;
    // Holds warm.prst, written once in initTestCase, and the files individual tests write.
    QTemporaryDir _files;

    template<class T> T *top() const
    {
        // Returns the content of the top route cast to T, or null when no route is open or the top
        // holds another type.
        NavigatorRoute *route = _navigator->topRoute();
        return route ? qobject_cast<T *>(route->content()) : nullptr;
    }

    ChainDialog *openFile(const QString &path)
    {
        // Queued before openPresetFile, so the recording host answers the file dialog with this
        // path.
        _host->fileAnswers.enqueue({path});
        openPresetFile();
        // Waits for either outcome, a chain dialog or a toast, so a refused file ends the wait as
        // early as a good one.
        waitUntil([this] { return top<ChainDialog>() != nullptr || !_host->toasts.isEmpty(); });
        // Null when the file was refused.
        return top<ChainDialog>();
    }

    // Connected, with the module catalogue loaded.
    bool connectCinderDeck(Rig &rig)
    {
        // connect alone is not enough: the module catalogue arrives later, which shows as
        // userIrFxids being filled.
        return rig.connect(_sim, cinderDeck)
            && waitUntil([&] { return !rig.modules->userIrFxids.isEmpty(); });
    }

    // "Details" of a preset of the device, as the file manage page asks for it.
    ChainDialog *showDevicePreset(QWidget *host, int index)
    {
        showPresetDetails(host, index);
        waitUntil([this] { return top<ChainDialog>() != nullptr; });
        return top<ChainDialog>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(_fixture.load(), qPrintable(_fixture.error()));
        QVERIFY(_files.isValid());
        // Shared by all tests and written once; tests that need a changed file write a separate
        // one.
        QVERIFY(write(_files.filePath(u"warm.prst"_s), emberScoutFile()));
    }

    void init()
    {
        _fixture.init();
        _host = std::make_unique<ScriptedUiHost>();
        _window = std::make_unique<QWidget>();
        _window->resize(950, 740);
        _navigator = new RootNavigator(_window.get());
        // Made current so the routes opened by openPresetFile and showPresetDetails, which take no
        // navigator, land on _navigator, where top() looks.
        RootNavigator::setCurrent(_navigator);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void cleanup()
    {
        // Restores English, so a test that loaded "zh" does not change the texts the next test
        // compares.
        ZkLocalizations::load(u"en"_s);
        _window.reset();
        _navigator = nullptr;
        _host.reset();
        QVERIFY(_fixture.cleanup());
    }

    // ---- the chain ----------------------------------------------------------------

    void presetFileWithoutDevice_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("ampParams");
        QTest::newRow("en") << u"en"_s
                            << QStringList({u"Gain"_s, u"Bass"_s, u"Middle"_s, u"Treble"_s,
                                            u"Presence"_s, u"Master"_s});
        QTest::newRow("zh") << u"zh"_s
                            << QStringList({u"增益"_s, u"低音"_s, u"中音"_s, u"高音"_s, u"临场感"_s,
                                            u"总音量"_s});
    }

    void presetFileWithoutDevice()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, ampParams);
        // Loaded before the file is opened, so names are looked up in this language.
        ZkLocalizations::load(language);
        ChainDialog *dialog = openFile(_files.filePath(u"warm.prst"_s));
        // On failure, the first toast's text is the message; value(0) gives an empty pair when
        // there is none.
        QVERIFY2(dialog, qPrintable(_host->toasts.value(0).first));
        ChainPanel *panel = dialog->panel();
        QCOMPARE(panel->heading(), u"Warm Lead"_s);
        ChainBlocksView *blocks = panel->blocks();
        // Five blocks, gate, drive, amp, cab and reverb, with the first one selected.
        QCOMPARE(blocks->blockCount(), 5);
        QCOMPARE(blocks->selected(), 0);

        // The amp, chosen with a click: its parameters in catalogue order, value
        // and unit, the bar between min and max.
        QTest::mouseClick(blocks, Qt::LeftButton, {}, blocks->blockRect(2).center());
        QCOMPARE(blocks->selected(), 2);
        const QList<ChainParamRow *> rows = panel->paramRows();
        QStringList names;
        for (ChainParamRow *row : rows)
            names << row->name();
        QCOMPARE(names, ampParams);
        // Gain is 55 in the file; it shows "55 %" with fraction 0.55, consistent with a 0 to 100
        // range.
        QCOMPARE(rows.first()->valueText(), u"55 %"_s);
        QVERIFY(rows.first()->fraction());
        QVERIFY(std::abs(*rows.first()->fraction() - 0.55) < 1e-9);
        // The row may only become visible after layout, so visibility is polled.
        QVERIFY(waitUntil([&] { return rows.first()->isVisible(); }));

        // Keys move along the chain; the reverb's decay is in its own range.
        blocks->setFocus();
        QTest::keyClick(blocks, Qt::Key_Right);
        QTest::keyClick(blocks, Qt::Key_Right);
        // Two Right keys from the amp (2) reach the reverb (4).
        QCOMPARE(blocks->selected(), 4);
        // The reverb shows three rows where the amp showed six, so the rows follow the selected
        // module.
        QCOMPARE(panel->paramRows().size(), 3);

        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return _navigator->routeCount() == 0; }));
        QVERIFY(_host->toasts.isEmpty());
    }

    void homeMenuOpensAPresetFile()
    {
        // A standalone menu widget on the test window; its action reaches the file through the
        // recording host's queued answer.
        HomeMenuWidget home(_window.get());
        QAction *open = home.menu()->findChild<QAction *>(u"menuOpenPresetFile"_s);
        QVERIFY(open);
        QCOMPARE(open->text(), u"Open Preset File…"_s);
        _host->fileAnswers.enqueue({_files.filePath(u"warm.prst"_s)});
        open->trigger();
        QVERIFY(waitUntil([this] { return top<ChainDialog>() != nullptr; }));
        QCOMPARE(top<ChainDialog>()->panel()->heading(), u"Warm Lead"_s);
    }

    void switchedOffBlocksAreDimmed()
    {
        ChainDialog *dialog = openFile(_files.filePath(u"warm.prst"_s));
        QVERIFY(dialog);
        ChainBlocksView *blocks = dialog->panel()->blocks();
        // The blocks are grabbed once. brightness samples a pixel 6 px inside a block's
        // bottom-right corner, scaled by devicePixelRatio so it hits the same spot in a high-DPI
        // grab. An off block must be under 60% of the value of the on block beside it.
        const QImage picture = blocks->grab().toImage();
        const auto brightness = [&](int slot) {
            const QPoint at = blocks->blockRect(slot).bottomRight() - QPoint(6, 6);
            return QColor(picture.pixel(at * picture.devicePixelRatio())).valueF();
        };
        // The drive (slot 2) is off, the gate beside it on.
        QVERIFY2(brightness(1) < brightness(0) * 0.6,
                 qPrintable(u"%1 vs %2"_s.arg(brightness(1)).arg(brightness(0))));
    }

    void brokenPresetFileWarns()
    {
        QByteArray bytes = emberScoutFile();
        // Flips one bit of the second-to-last byte, so the data no longer matches its checksum and
        // the open is refused with a toast naming it.
        bytes[bytes.size() - 2] = char(bytes.at(bytes.size() - 2) ^ 0x20);
        const QString path = _files.filePath(u"broken.prst"_s);
        QVERIFY(write(path, bytes));
        QVERIFY(!openFile(path));
        QCOMPARE(_host->toasts.size(), 1);
        QVERIFY2(_host->toasts.first().first.contains(u"checksum"_s),
                 qPrintable(_host->toasts.first().first));
        QCOMPARE(_navigator->routeCount(), 0);
    }

    void presetOfTheDevice()
    {
        Rig rig;
        QVERIFY(connectCinderDeck(rig));
        QWidget host;
        // Opens preset 2 of the simulated device, which the simulation names "My Lead".
        QVERIFY(showDevicePreset(&host, 2));
        ChainPanel *panel = top<ChainDialog>()->panel();
        QCOMPARE(panel->heading(), u"My Lead"_s);
        QVERIFY(panel->blocks()->blockCount() > 0);
        // Exactly one busy overlay is shown while the preset is read from the device.
        QCOMPARE(_host->busyOverlaysShown, 1);
    }

    // A preset of the device is named with the catalogue the module provider
    // loaded for the connection, which is not parsed again.
    void presetOfTheDeviceUsesTheLoadedCatalogue()
    {
        Rig rig;
        QVERIFY(connectCinderDeck(rig));
        QVERIFY(rig.modules->moduleModel);
        // Every module name in the loaded catalogue gets the prefix "Loaded ". A catalogue parsed
        // afresh would lack it, and the slot title check would fail.
        for (Modules &category : rig.modules->moduleModel->modules) {
            for (Module &module : category.module)
                module.name = QString(u"Loaded "_s + module.name.toString());
        }
        QWidget host;
        QVERIFY(showDevicePreset(&host, 2));
        const StText *slotTitle =
            top<ChainDialog>()->panel()->findChild<StText *>(u"chainSlotTitle"_s);
        QVERIFY(slotTitle);
        QVERIFY2(slotTitle->text().startsWith(u"Slot 01: Loaded "_s),
                 qPrintable(slotTitle->text()));
    }

    // A device preset has ten slots, more than the dialog is wide: the row
    // scrolls so that the block the keys or a click select is in sight.
    void allTenBlocksCanBeReached()
    {
        Rig rig;
        QVERIFY(connectCinderDeck(rig));
        QWidget host;
        QVERIFY(showDevicePreset(&host, 2));
        ChainBlocksView *blocks = top<ChainDialog>()->panel()->blocks();
        // Ten blocks; at first the row is scrolled to its start, so block 0 is in sight and block
        // 9 is not.
        QCOMPARE(blocks->blockCount(), 10);
        QVERIFY(waitUntil([&] { return blocks->isVisible(); }));
        const auto inSight = [blocks](int slot) {
            return blocks->visibleRegion().boundingRect().contains(blocks->blockRect(slot));
        };
        QVERIFY(inSight(0));
        QVERIFY(!inSight(9));

        blocks->setFocus();
        // Nine Right keys move the selection from 0 to 9, scrolling block 0 out of sight.
        for (int i = 0; i < 9; ++i)
            QTest::keyClick(blocks, Qt::Key_Right);
        QCOMPARE(blocks->selected(), 9);
        QVERIFY(inSight(9));
        QVERIFY(!inSight(0));

        // A click on a block only partly in sight brings it in whole.
        int partly = -1;
        // Finds the first block that overlaps the shown area without lying wholly inside it; after
        // scrolling to the end, the QVERIFY below requires one to exist.
        for (int slot = 0; slot < 10 && partly < 0; ++slot) {
            const QRect shown = blocks->visibleRegion().boundingRect();
            if (!inSight(slot) && shown.intersects(blocks->blockRect(slot)))
                partly = slot;
        }
        QVERIFY(partly >= 0);
        // The click goes to the visible part of that block, so it reaches the widget.
        const QRect clickable =
            blocks->blockRect(partly).intersected(blocks->visibleRegion().boundingRect());
        QTest::mouseClick(blocks, Qt::LeftButton, {}, clickable.center());
        QCOMPARE(blocks->selected(), partly);
        QVERIFY(inSight(partly));
    }

    // ---- the previews before import ---------------------------------------------

    void irPreviewBeforeImport_data()
    {
        QTest::addColumn<bool>("import");
        QTest::newRow("import") << true;
        QTest::newRow("cancel") << false;
    }

    void irPreviewBeforeImport()
    {
        QFETCH(bool, import);
        // 400 samples of 4,000,000 · e^(−i/40) · cos(0.7·i); at i = 0 this is 4,000,000, inside
        // the 24-bit range of ±8,388,607.
        QList<int> samples(400, 0);
        for (int i = 0; i < samples.size(); ++i)
            samples[i] = int(4000000 * std::exp(-i / 40.0) * std::cos(i * 0.7));
        const QString path = _files.filePath(u"room.wav"_s);
        // Mono, 44100 Hz and 24-bit match the device format that irFactsText lists, so the facts
        // say the file is sent as it is.
        QVERIFY(write(
            path,
            WavBuilder::file(WavBuilder::formatPcm, 1, 44100, 24, WavBuilder::pcm24(samples))));
        _host->fileAnswers.enqueue({path});
        std::optional<IRPickerResult> result;
        // Not awaited: the coroutine runs until it suspends, and the test drives the dialog
        // meanwhile.
        previewInto(&result);
        // Read and drawn off the window's thread, as the tone model's card.
        QVERIFY(!top<ImportPreviewDialog>());
        QVERIFY(waitUntil([this] { return top<ImportPreviewDialog>() != nullptr; }));
        ImportPreviewDialog *dialog = top<ImportPreviewDialog>();
        QVERIFY(dialog->plot());
        QVERIFY(waitUntil([&] { return dialog->plot()->paintCount() > 0; }));
        QCOMPARE(dialog->importButton()->label()->text(), u"Import"_s);
        QVERIFY2(dialog->factsText()->text().contains(u"Sent as it is"_s),
                 qPrintable(dialog->factsText()->text()));
        // Empty while the dialog is open; it is set only after a button closes it.
        QVERIFY(!result);
        QTest::mouseClick(import ? dialog->importButton() : dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return result.has_value(); }));
        QCOMPARE(result->cancelled, !import);
        // Import yields one valid entry and cancel none; either way the dialog's route is closed.
        QCOMPARE(result->validData.size(), import ? 1 : 0);
        QCOMPARE(_navigator->routeCount(), 0);
    }

    void irPreviewOfAFileThatNeedsConverting()
    {
        // 600 values over two channels; only the first pair is non-zero.
        QList<int> stereo(600, 0);
        stereo[0] = stereo[1] = 20000;
        const QString path = _files.filePath(u"wide.wav"_s);
        // 16-bit, 48000 Hz and two channels differ from the device in all three respects, so the
        // facts text lists three conversions.
        QVERIFY(write(
            path,
            WavBuilder::file(WavBuilder::formatPcm, 2, 48000, 16, WavBuilder::pcm16(stereo))));
        // Called directly, with no dialog, to get the facts the dialog would show.
        const LookSources::IrPreview preview = LookSources::irPreview(path);
        QVERIFY2(preview.ok(), qPrintable(preview.error));
        QVERIFY(preview.converted); // the stand-in's normaliser
        // Loaded to check the Chinese facts text; cleanup restores English.
        ZkLocalizations::load(u"zh"_s);
        const QString text = irFactsText(preview);
        QVERIFY2(
            text.contains(u"导入前将转换：16 位采样，设备使用 24 位；48000 Hz，设备使用 44100 Hz；"
                          u"2 个声道，混合为单声道"_s),
            qPrintable(text));
    }

    void toneModelCard_data()
    {
        QTest::addColumn<bool>("import");
        QTest::newRow("import") << true;
        QTest::newRow("cancel") << false;
    }

    void toneModelCard()
    {
        QFETCH(bool, import);
        std::optional<bool> answer;
        confirmInto(SourceTree::path(QStringLiteral("examples/nam/tiny_linear.nam")), &answer);
        // The card is read off the window's thread: nothing is shown before the
        // event loop hears that it is done.
        QVERIFY(!top<ImportPreviewDialog>());
        QVERIFY(waitUntil([this] { return top<ImportPreviewDialog>() != nullptr; }));
        ImportPreviewDialog *dialog = top<ImportPreviewDialog>();
        // Unlike the IR preview, a tone model's card has no plot.
        QVERIFY(!dialog->plot());
        const QString facts = dialog->factsText()->text();
        for (const QString &line :
             {u"Architecture: Linear"_s, u"Version: 0.5.4"_s, u"Sample rate: 48000 Hz"_s,
              u"Weights: 33"_s, u"Modeled by: Brevane examples"_s, u"Loudness: -20"_s})
            QVERIFY2(facts.contains(line), qPrintable(facts));
        QTest::mouseClick(import ? dialog->importButton() : dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return answer.has_value(); }));
        // The answer is true on import and false on cancel.
        QCOMPARE(*answer, import);
    }

    // ---- the picture ---------------------------------------------------------------

    void frequencyAxis()
    {
        QStringList labels;
        for (const IrPlot::Tick &tick : IrPlot::frequencyTicks()) {
            if (!tick.label.isEmpty())
                labels << tick.label;
        }
        // Only labelled ticks are kept: 1, 2 and 5 per decade from 20 Hz to 20 kHz.
        QCOMPARE(labels,
                 QStringList({u"20"_s, u"50"_s, u"100"_s, u"200"_s, u"500"_s, u"1k"_s, u"2k"_s,
                              u"5k"_s, u"10k"_s, u"20k"_s}));
        // On the log axis, 20 Hz sits at the left edge 10 and 20 kHz at 10 + 300 = 310. 632.456 Hz
        // ≈ 20·10^1.5 lies 1.5 of 3 decades in, so its x is 10 + 150 = 160.
        QCOMPARE(IrPlot::xOfHz(20, 10, 300), 10.0);
        QCOMPARE(IrPlot::xOfHz(20000, 10, 300), 310.0);
        QVERIFY(std::abs(IrPlot::xOfHz(632.456, 10, 300) - 160.0)
                < 0.01); // the middle of 3 decades
        // A peak of −3.2 dB gives 0 to −70, and 4.1 dB gives 10 to −60: consistent with a top
        // rounded up to a multiple of 10 and a fixed 70 dB span.
        QCOMPARE(IrPlot::dbRange({{100, -3.2}, {200, -12}}), std::make_pair(0.0, -70.0));
        QCOMPARE(IrPlot::dbRange({{100, 4.1}}), std::make_pair(10.0, -60.0));
    }
};

BREVANE_TEST_MAIN(TestLookInsideViews)

} // namespace tst_look_inside_views

#include "tst_look_inside_views.moc"
