#include "preset_export.h"

#include "presets/preset_steps.h"

#include "readers/prst_file.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "runtime/durations.h"
#include "runtime/working_files.h"
#include "ui_boundary/ui_facade.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

using namespace PresetSteps;

namespace {

// More copies of one preset in one folder than anyone keeps; past this the
// file counts as not written rather than the search going on without end.
constexpr int maxFileCopies = 9999;

// ---- the export writer (worker thread) ----

// Everything the writer needs, copied: the provider's lists may change meanwhile.
struct ExportJob
{
    QList<ZkByteList> payloads;
    QList<int> positions;
    QList<int> skipped;
    QString folder;
    QString portName; // of the exporting model
    bool bankLabels = false;
    std::chrono::milliseconds staleAge {};
};

struct WriteOutcome
{
    QStringList written;
    QStringList errors;
    QList<int> failedPositions; // one per error
};

// The hidden temporary files a preset is written into before it gets its name
// (WorkingFiles::writeTemporary): ".<first final name>.<6 letters or digits>.part".
const QString partNameFilter = u".*.prst.??????.part"_s;

// Writes the bytes whole under a temporary name, then gives the file the first
// free name of label-name.prst, label-name(1).prst, ... with a rename that never
// replaces what stands at a name (a file, a folder, a link, even a dangling one),
// and returns the path. A file that cannot be written whole never gets a final
// name, and its temporary file is removed.
QString writeNewFile(const QString &folder, const QString &label, const QString &name,
                     const QByteArray &bytes, QString *error)
{
    const QString temporary =
        WorkingFiles::writeTemporary(folder, PrstFile::fileName(label, name, 0), bytes, error);
    if (temporary.isEmpty())
        return {};
    const auto nameAt = [&folder, &label, &name](int copy) -> QString {
        return folder + u'/' + PrstFile::fileName(label, name, copy);
    };
    const QString path =
        WorkingFiles::renameToFreeName(temporary, nameAt, maxFileCopies + 1, error);
    if (path.isEmpty()) {
        QFile::remove(temporary);
        if (error->isEmpty())
            *error = folder + u": no free file name for "_s + label + u'-' + name;
    }
    return path;
}

WriteOutcome writePresetFiles(const ExportJob &job)
{
    WriteOutcome outcome;
    // Temporary files that a stopped export left in this folder.
    WorkingFiles::removeStale(job.folder, {partNameFilter}, job.staleAge);
    for (qsizetype i = 0; i < job.payloads.size(); ++i) {
        if (job.skipped.contains(int(i)))
            continue;
        const ZkByteList &payload = job.payloads.at(i);
        const int position = job.positions.value(i);
        const QString label = PresetUtils::getPresetPrefix(job.bankLabels, position);
        if (payload.size() < PrstFile::presetHeadSize) {
            outcome.errors << label + u": the device sent "_s + QString::number(payload.size())
                    + u" bytes, too few for a preset"_s;
            outcome.failedPositions << position;
            continue;
        }
        QString error;
        const PresetUtils::ExportedFile file =
            PresetUtils::exportedFile(job.portName, job.bankLabels, position, payload);
        const QString path =
            writeNewFile(job.folder, file.label, file.presetName, file.bytes, &error);
        if (path.isEmpty()) {
            outcome.errors << error;
            outcome.failedPositions << position;
        } else {
            outcome.written << path;
        }
    }
    return outcome;
}

} // namespace

QCoro::Task<ExportPathResult> PresetUtils::getExportPresetPath()
{
    ExportPathResult result {QString(), true, QString()};
    const QString title = tr(u"Export Preset");
    QCoro::Task<QString> picking = FilePicker::pickFolder(title);
    result.path = co_await picking;
    if (result.path.isEmpty()) {
        result.selected = false;
        result.message = u"No export path selected"_s;
    }
    co_return result;
}

PresetUtils::ExportedFile PresetUtils::exportedFile(const QString &portName, bool bankLabels,
                                                    int position, const ZkByteList &payload)
{
    ExportedFile file;
    file.label = getPresetPrefix(bankLabels, position);
    file.presetName = PrstFile::presetName(payload);
    file.fileName = PrstFile::fileName(file.label, file.presetName, 0);
    file.bytes = PrstFile::encode(ZkMIDIMessage::stringToCharList(portName), payload);
    return file;
}

PresetUtils::ExportedFile PresetUtils::exportedFile(int position, const ZkByteList &payload)
{
    return exportedFile(currentDeviceName(), currentHasBankLabels(), position, payload);
}

QCoro::Task<ExportPresetResult> PresetUtils::exportPreset(QList<int> positions,
                                                          WarningAction onCloneWarning,
                                                          WarningAction onIrWarning, QString folder)
{
    debugSuccessLog(QString::number(positions.size()));
    ExportPresetResult result;
    if (folder.isEmpty() || positions.isEmpty()) {
        result.cancelled = true;
        co_return result;
    }
    QCoro::Task<QList<ZkByteList>> fetching = fetchPresets(positions);
    const QList<ZkByteList> payloads = co_await fetching;
    if (payloads.isEmpty()) {
        result.failedPositions = positions;
        for (qsizetype i = 0; i < positions.size(); ++i)
            result.failedReasons << tr(u"The device did not send the preset in time");
        co_return result;
    }

    debugSuccessLog(QString::number(payloads.size()));
    for (int i = 0; i < payloads.size(); ++i) {
        if (checkPresetIsContainUserIR(payloads.at(i)))
            result.irPresets.append(i);
        if (checkPresetIsContainSoundClone(payloads.at(i)))
            result.clonePresets.append(i);
    }
    QCoro::Task<SkipChoice> choosing = chooseSkipped(
        int(payloads.size()), result.irPresets, result.clonePresets, onIrWarning, onCloneWarning);
    const SkipChoice choice = co_await choosing;
    for (const int place : choice.skipped) {
        QList<int> &leftOut =
            result.irPresets.contains(place) ? result.leftOutForIr : result.leftOutForClone;
        leftOut << positions.value(place);
    }
    if (choice.cancelled) {
        result.cancelled = true;
        co_return result;
    }

    ExportJob job;
    job.payloads = payloads;
    job.positions = positions;
    job.skipped = choice.skipped;
    job.folder = folder;
    job.portName = currentDeviceName();
    job.bankLabels = currentHasBankLabels();
    job.staleAge = Durations::current().staleWorkingFile;
    // The files are written on a worker; the event loop stays free meanwhile.
    QFuture<WriteOutcome> writing = QtConcurrent::run(writePresetFiles, job);
    try {
        const WriteOutcome outcome = co_await writing;
        result.writtenFiles = outcome.written;
        result.writeErrors = outcome.errors;
        result.failedPositions = outcome.failedPositions;
        result.failedReasons = outcome.errors;
    } catch (...) {
        debugErrorLog(u"export: the writer stopped on an error"_s);
        result.failedWithError = true;
        co_return result;
    }
    for (const QString &error : std::as_const(result.writeErrors))
        debugErrorLog(u"export: "_s + error);
    debugSuccessLog(QString::number(result.writtenFiles.size()));
    result.success = result.writeErrors.isEmpty();
    co_return result;
}

PresetOutcome PresetUtils::exportOutcome(const ExportPresetResult &result)
{
    if (result.success)
        return {u"Export success"_s, true};
    if (result.failedWithError)
        return {u"Export timeout"_s, false};
    if (result.cancelled)
        return {u"Export cancel"_s, false};
    return {u"Export fail"_s, false};
}
