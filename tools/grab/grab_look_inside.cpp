// Pictures of the look-inside views over a window of the usual size: a .prst
// file's chain opened without a device, the IR preview and the tone-model card
// before their imports. grab_look_inside <output folder> <en|zh>
#include "../core/preset_bytes.h"
#include "grab_support.h"

#include "look_inside/look_sources.h"
#include "pages/look_inside/chain_panel.h"
#include "pages/look_inside/look_dialogs.h"
#include "readers/prst_file.h"
#include "resource/localizations.h"
#include "style/app_style.h"
#include "wav_builder.h"
#include "widget/root_navigator.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Builds a .prst file in memory with the PresetBytes helpers. It joins a header record, a slot
// definition, another record and one slot record whose words come from the 36 floats above.
// PrstFile then encodes the result.
QByteArray presetFile()
{
    using namespace PresetBytes;
    Bytes words;
    for (const float v : std::initializer_list<float> {
             -40.f, 120.f, 0,    0,    0,    0,    70.f, 45.f, 60.f, 0, 0, 0,
             55.f,  60.f,  40.f, 65.f, 50.f, 72.f, 2.f,  80.f, 0,    0, 0, 0,
             380.f, 35.f,  25.f, 0,    0,    0,    3.5f, 20.f, 35.f, 0, 0, 0})
        words << floatWord(v);
    return PrstFile::encode(
        PresetBytes::text("Ember Scout", 16),
        payload(record(255, inner({{0, 9, 0, 1}, PresetBytes::text("Ember Scout", 16)}))
                    + slotDefine(6, 6) + record(1, inner({le(85, 2), le(112, 2)}))
                    + slotRecord(0b111101, {1001, 2001, 3001, 4001, 7001, 8001}, 6, words),
                4, "Warm Lead"));
}

// Succeeds only when the file opens for writing and the number of bytes written equals the size,
// so a short write counts as failure.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Both arguments are required here; with fewer the tool prints its usage and returns 2.
    if (argc < 3) {
        std::fprintf(stderr, "usage: grab_look_inside <output folder> <en|zh>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString language = QString::fromLocal8Bit(argv[2]);
    applyAppStyle(app);
    ZkLocalizations::load(language);

    QTemporaryDir files;
    const QString prst = files.filePath(u"Warm Lead.prst"_s);
    const QString ir = files.filePath(u"Oak Room.wav"_s);
    // Builds 2000 samples of a decaying wave: a cosine mixed with a half-strength sine, under an
    // envelope that shrinks by a factor of e every 60 samples. At sample 60 the envelope has
    // fallen from 6000000 to about 2207000.
    QList<int> samples(2000, 0);
    for (int i = 0; i < samples.size(); ++i)
        samples[i] = int(6000000 * std::exp(-i / 60.0)
                         * (std::cos(i * 0.45) + 0.5 * std::sin(i * 1.9 + 0.3)));
    // If either file fails to write, the tool ends with 1 before any window appears.
    if (!write(prst, presetFile())
        || !write(
            ir, WavBuilder::file(WavBuilder::formatPcm, 1, 44100, 24, WavBuilder::pcm24(samples))))
        return 1;

    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(950, 740);
    // The navigator is made current before any dialog is shown on it.
    auto *navigator = new RootNavigator(&window);
    RootNavigator::setCurrent(navigator);
    window.show();
    Grab::settle(50);

    bool ok = true;
    // The chain is read straight from the file, with no device. A failed read ends the tool with
    // 1.
    const PresetChainResult chain = LookSources::chainOfFile(prst);
    if (!chain.ok())
        return 1;
    ChainDialog::show(navigator, *chain.chain);
    // The top route's content is cast to ChainDialog to reach its block list. Selecting block 2
    // puts that block's details in the picture.
    auto *dialog = qobject_cast<ChainDialog *>(navigator->topRoute()->content());
    dialog->panel()->blocks()->select(2);
    ok &= Grab::save(&window, out, u"look_inside_chain_%1.png"_s.arg(language));
    // Each view is popped before the next is pushed, so each picture shows a single dialog.
    navigator->pop();

    const LookSources::IrPreview preview = LookSources::irPreview(ir);
    if (!preview.ok())
        return 1;
    navigator->push(new ImportPreviewDialog(preview), DialogFrame::routeOptions(true));
    ok &= Grab::save(&window, out, u"look_inside_ir_preview_%1.png"_s.arg(language));
    navigator->pop();

    // The example model's path is joined at compile time from the BREVANE_GRAB_SOURCE_DIR string
    // macro.
    const QString nam = QStringLiteral(BREVANE_GRAB_SOURCE_DIR "/examples/nam/small_lstm.nam");
    const NamCardResult card = LookSources::namCardOfFile(nam);
    // Only the presence of a card is checked; without one the tool ends with 1.
    if (!card.card)
        return 1;
    navigator->push(new ImportPreviewDialog(u"small_lstm.nam"_s, *card.card),
                    DialogFrame::routeOptions(true));
    ok &= Grab::save(&window, out, u"look_inside_nam_card_%1.png"_s.arg(language));
    // The last dialog is left open. The result is 0 only when all three saves succeeded.
    return ok ? 0 : 1;
}
