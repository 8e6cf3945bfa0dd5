/*
 * Holds what the export and import verbs share. Skip options and preset labels are taken while the
 * command line is read. The labels are then turned into positions on the connected device. Each
 * warning prompt is wrapped so that it prints on standard error before it gives its answer. finish
 * turns the final outcome into printed text and an exit status.
 */
#include "cli_preset_transfer.h"

#include "cli_session.h"

#include "resource/localizations.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// The message and its note are built once, here. The returned closure holds copies of err, prompt
// and text, so it can be called after this function returns, as long as the stream lives.
PresetUtils::WarningAction warning(QTextStream *err, const char16_t *contentKey, bool skip,
                                   const QString &skipOption)
{
    const PresetUtils::WarningAction prompt = PresetUtils::warningPrompt(contentKey, skip);
    // With skip set, the note reads " (--skip-ir: left out)". Without it, the note tells the user
    // which option would leave those presets out.
    const QString note = skip
        ? QString(u" ("_s + skipOption + u": left out)"_s)
        : QString(u" (carried on without them; "_s + skipOption + u" leaves them out)"_s);
    const QString text = ZkLocalizations::tr(contentKey) + note;
    return [err, prompt, text] {
        *err << u"brevane-cli: warning: "_s << text << Qt::endl;
        return prompt();
    };
}

} // namespace

bool CliPresetTransfer::takeSkipOption(const QString &word)
{
    // Each option only sets its flag, so giving it twice changes nothing.
    if (word == u"--skip-ir"_s)
        skipIr = true;
    else if (word == u"--skip-clone"_s)
        skipClone = true;
    else
        return false;
    return true;
}

QStringList CliPresetTransfer::skipOptions() const
{
    QStringList result;
    if (skipIr)
        result.append(u"--skip-ir"_s);
    if (skipClone)
        result.append(u"--skip-clone"_s);
    return result;
}

QString CliPresetTransfer::takeLabels(const QString &verb, const QStringList &texts)
{
    // On an error, labels keeps those taken before the bad word, so only an empty answer means the
    // list is complete.
    labels.clear();
    for (const QString &text : texts) {
        const std::optional<CliItemLabel> label = CliItemLabel::parse(text);
        if (!label || label->kind != ItemKind::preset)
            return verb + u": "_s + CliItemLabel::unknown(text);
        // Duplicates are compared as parsed labels, so "P3" and "p03" count as the same preset.
        if (labels.contains(*label))
            return verb + u": \""_s + text + u"\" is named twice"_s;
        labels.append(*label);
    }
    return {};
}

QString CliPresetTransfer::positionsOn(const CliSession &session, QList<int> &positions) const
{
    // This stops at the first label the device lacks, and positions then holds only the ones
    // before it.
    positions.clear();
    for (const CliItemLabel &label : labels) {
        const int position = session.presetPosition(label);
        if (position < 0)
            return label.text() + u": this device has no such preset"_s;
        positions.append(position);
    }
    return {};
}

CliPresetTransfer::Warnings CliPresetTransfer::warnings(QTextStream *err, const char16_t *cloneKey,
                                                        const char16_t *irKey) const
{
    return {warning(err, cloneKey, skipClone, u"--skip-clone"_s),
            warning(err, irKey, skipIr, u"--skip-ir"_s)};
}

int CliPresetTransfer::finish(QTextStream *out, const PresetOutcome &outcome)
{
    *out << ZkLocalizations::tr(outcome.textKey) << Qt::endl;
    // Only the outcome's success flag decides the status: done (0) or deviceFailure (1).
    return outcome.success ? CliSession::done : CliSession::deviceFailure;
}
