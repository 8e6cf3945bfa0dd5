/*
 * Fills a user-IR slot of the device from a WAV file. importSingleIr picks files and passes them
 * to importPicked. readIrFiles reads each path through UserPath, and addIrFile turns the bytes
 * into the IR block, first sending any file whose header needs it through DeviceManager's
 * normaliser by its path. Files are sorted into valid and invalid lists kept in matching order.
 * importPicked refuses on any invalid file, asks SlotReplace::confirm and then the optional
 * chooseName, shows the new name in the provider's list, sends the block and waits. On
 * acknowledgement it records the import in the history; on failure it restores the previous entry
 * unless the device sent an IR list meanwhile.
 */
#include "import_ir_helper.h"

#include "controller/global_event_bus.h"
#include "extension/ex_string.h"
#include "history/history_hooks.h"
#include "provider/device_data_provider.h"
#include "readers/byte_order.h"
#include "readers/wav_reader.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "runtime/user_path.h"
#include "ui_boundary/ui_facade.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_events.h"
#include "usb_tools/device_manager.h"
#include "utils/reg.h"
#include "utils/slot_replace.h"

#include <QFileInfo>
#include <QPointer>

#include <optional>

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

QCoro::Task<ImportIrResult> ImportIRHelper::importSingleIr(int fxId, int index)
{
    const IRPickerResult picked = co_await pickerIRFile();
    const ImportIrResult result = co_await importPicked(picked, fxId, index);
    co_return result;
}

QCoro::Task<IRPickerResult> ImportIRHelper::pickerIRFile()
{
    const QString title;
    const QStringList extensions {u"wav"_s};
    const QStringList paths = co_await FilePicker::pickFiles(title, extensions, false);
    // An empty answer from the dialog counts as a cancel, so importPicked reports "Import cancel"
    // and not an invalid file.
    if (paths.isEmpty()) {
        IRPickerResult cancelled;
        cancelled.cancelled = true;
        co_return cancelled;
    }
    co_return readIrFiles(paths);
}

IRPickerResult ImportIRHelper::readIrFiles(const QStringList &paths)
{
    IRPickerResult result;
    for (const QString &path : paths) {
        const UserPath::UserPathRead read = UserPath::readFile(path, UserPath::Kind::irWav);
        if (read.result.ok) {
            addIrFile(result, path, read.bytes);
            continue;
        }
        // The check for an empty invalidNames means only the first invalid file can set refusal,
        // and only when that file was unreadable; an earlier file with bad content leaves refusal
        // empty.
        if (result.invalidNames.isEmpty())
            result.refusal = read.result.message;
        // An unreadable file is still listed as invalid, and that alone is enough for importPicked
        // to refuse the whole import.
        _addInvalid(result, path, u"the file cannot be read: "_s + read.result.reason);
    }
    return result;
}

void ImportIRHelper::addIrFile(IRPickerResult &result, const QString &path, const QByteArray &bytes)
{
    QString problem;
    QList<int> data = _wavFileBytes2ListInt(bytes, path, &problem);
    // An empty block is the only failure signal; _wavFileBytes2ListInt has already put the reason
    // in problem.
    if (data.isEmpty()) {
        _addInvalid(result, path, problem);
        return;
    }
    // The three valid lists grow together, so index i names the same file in each; importPicked
    // reads index 0 of validNames, validPaths and validData.
    result.validNames.append(QFileInfo(path).fileName());
    result.validPaths.append(path);
    result.validData.append(std::move(data));
}

void ImportIRHelper::_addInvalid(IRPickerResult &result, const QString &path,
                                 const QString &problem)
{
    const QString name = QFileInfo(path).fileName();
    debugErrorLog(u"IR import: "_s + name + u": "_s + problem);
    result.invalidNames.append(name);
    result.invalidReasons.append(problem);
}

QList<int> ImportIRHelper::_wavFileBytes2ListInt(const QByteArray &bytes, const QString &path,
                                                 QString *problem)
{
    const std::optional<WavHdr> header = WavReader::getWavHdr(bytes);
    // Without a readable header, readIrBlock is still run, only so that its problem text explains
    // the refusal.
    if (!header) {
        *problem = WavReader::readIrBlock(bytes).problem;
        return {};
    }
    // A file already in the device's format is read straight from the bytes, with no call to the
    // library.
    if (!WavReader::needsNormalising(*header)) {
        WavReader::IrRead read = WavReader::readIrBlock(bytes);
        *problem = read.problem;
        return read.block;
    }
    // The conversion works from the path, not from the bytes read earlier, so the library reads
    // the file again itself.
    const QByteArray normalised = _convertNormWavData(path);
    if (normalised.isEmpty()) {
        *problem = u"the library could not convert it to 24-bit mono at 44 100 Hz"_s;
        return {};
    }
    // The library's copy is trusted to be 24-bit mono at 44 100 Hz; only its
    // structure is checked again.
    WavReader::IrRead read = WavReader::readIrBlock(normalised);
    if (!read.isValid())
        *problem = u"the library's 24-bit copy is unusable: "_s + read.problem;
    return read.block;
}

QByteArray ImportIRHelper::_convertNormWavData(const QString &path)
{
    const QString normalPath = DeviceManager::instance().getNormalWav(path);
    if (normalPath.isEmpty())
        return {};
    const UserPath::UserPathRead read = UserPath::readFile(normalPath, UserPath::Kind::irWav);
    if (!read.result.ok) {
        debugErrorLog(u"IR import: the normalised file cannot be read: "_s + read.result.reason);
        return {};
    }
    // The copy's format chunk is moved to offset 12, just after the RIFF header, before its block
    // is read.
    return WavReader::moveFormatChunkTo12(read.bytes);
}

QString ImportIRHelper::irSlotName(const QString &fileName)
{
    QString name = fileName;
    // Every case-sensitive occurrence is removed, not only a trailing one: "a.wav.wav" loses both,
    // while "Room.WAV" keeps its extension text.
    name.remove(u".wav"_s, Qt::CaseSensitive);
    name = ExString::sanitizeFileName(name);
    QString kept;
    for (const QChar c : std::as_const(name)) {
        if (Reg::isDataFileNameChar(c))
            kept.append(c);
    }
    // For example, "Marshall4x12Vintage" (all characters kept) becomes "Marshall4x".
    return kept.left(irNameMaxLength);
}

QCoro::Task<ImportIrResult> ImportIRHelper::importPicked(IRPickerResult picked, int fxId, int index,
                                                         ChooseName chooseName,
                                                         bool replaceWithoutHost)
{
    ImportIrResult result;
    // A picker result with no files at all is treated as a cancel.
    if (picked.cancelled || (picked.validNames.isEmpty() && picked.invalidNames.isEmpty())) {
        result.success = false;
        result.message = tr(u"Import cancel");
        co_return result;
    }
    // A single invalid file blocks the import even when valid ones were picked. The message uses
    // the translated refusal when there is one, and otherwise names the first invalid file.
    if (!picked.invalidNames.isEmpty()) {
        result.invalidFiles = picked.invalidNames;
        result.success = false;
        result.message = picked.refusal.isEmpty()
            ? picked.invalidNames.first() + u' ' + tr(u"is not a valid IR file")
            : picked.refusal;
        co_return result;
    }
    QCoro::Task<bool> confirming = SlotReplace::confirm(ItemKind::ir, index, replaceWithoutHost);
    if (!co_await confirming) {
        result.success = false;
        result.message = tr(u"Import cancel");
        co_return result;
    }
    // The slot's name, asked once the slot may be replaced.
    QString name = irSlotName(picked.validNames.first());
    if (chooseName) {
        QCoro::Task<QString> naming = chooseName(name);
        // The answer is cleaned by the same rule, so an answer whose characters are all dropped
        // cancels, just like an empty one.
        const QString chosen = irSlotName(co_await naming);
        if (chosen.isEmpty()) {
            result.success = false;
            result.message = tr(u"Import cancel");
            co_return result;
        }
        name = chosen;
    }
    // A QPointer, so that the check after the wait notices a provider destroyed while the
    // coroutine was suspended.
    const QPointer<DeviceDataProvider> provider = DeviceDataProvider::current();
    if (!provider) {
        debugErrorLog(u"IR import: no device data"_s);
        result.success = false;
        result.message = tr(u"Import fail");
        co_return result;
    }

    const QList<int> data = picked.validData.first();

    // The slot shows the new name while the device works; a failed import puts
    // the previous entry back.
    const UserIR shown {false, name};
    // The previous entry is kept only for an index inside the current list; a failed import at any
    // other index has nothing to restore.
    const std::optional<UserIR> previous = index >= 0 && index < provider->irList().size()
        ? std::optional<UserIR>(provider->irList()[index])
        : std::nullopt;
    provider->setIrSlotUsed(index, name);

    // An IR list the device sends meanwhile is newer than anything kept here.
    int listsFromDevice = 0;
    // watchContext and the counter live in the coroutine frame while the import waits; each irList
    // notice the bus delivers increments the counter.
    QObject watchContext;
    const GlobalEventBus::Subscription watch = GlobalEventBus::instance().on<ZkMessageNoticeEvent>(
        &watchContext, [&listsFromDevice](const ZkMessageNoticeEvent &event) {
            if (event.command == DeviceCommand::irList)
                ++listsFromDevice;
        });

    provider->importIR(fxId, name, data);
    const bool acknowledged = co_await provider->waitImportIr();
    // On success, result.success keeps its default of true. The history gets the slot's old name
    // only if it was used, otherwise an empty name, and also the block as bytes and the first
    // file's path.
    if (acknowledged) {
        HistoryHooks::slotImported(ItemKind::ir, index, fxId,
                                   previous && !previous->isEmpty ? previous->irName : QString(),
                                   name, ByteOrder::toByteArray(data), picked.validPaths.value(0));
        result.message = tr(u"Import success");
        co_return result;
    }

    // The restore runs only while the provider still exists, a previous entry was captured, no IR
    // list arrived from the device, and the slot still holds exactly the name set here, so a later
    // change is never overwritten.
    if (provider && previous && listsFromDevice == 0 && provider->irList().value(index) == shown)
        provider->setIrSlot(index, *previous);
    result.success = false;
    result.message = tr(u"Import fail");
    co_return result;
}
