/*
 * Turns a tone-model file into a clone record through a native conversion on the current device,
 * then checks the record, converts it to the low model when needed and sends it to a clone slot.
 * importSingleTc (file picker and optional confirmation) and importFile both go through _begin,
 * which resets progress and the tick count, and then _import: path check, slot-replace
 * confirmation, optional naming, _convert and sendRecord. _convert creates a promise that is
 * resolved by a state-3 process event (true) or by the time-out timer (false), and waits on it
 * while the device is pumped fast. All state sits on the singleton; ImportScope lets only one
 * import or convertModel run at a time. init must run first, because it sets the input WAV path
 * and subscribes to the process events that finish each conversion.
 */
#include "tc_helper.h"

#include "extension/ex_string.h"
#include "history/history_hooks.h"
#include "provider/device_data_provider.h"
#include "readers/byte_order.h"
#include "readers/tone_catch_crc_utils.h"
#include "resource/assets.h"
#include "resource/localizations.h"
#include "runtime/durations.h"
#include "runtime/import_file_logger.h"
#include "runtime/user_path.h"
#include "ui_boundary/ui_facade.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_events.h"
#include "usb_tools/device_manager.h"
#include "utils/slot_replace.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QTemporaryFile>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString importTag = u"TcHelper.importSingleTc"_s;
const QString namExtension = u".nam"_s;

// Both blocks handed to the library for one conversion: the cell that receives
// the record's size and the buffer that receives the record.
struct ConversionBuffers
{
    // The library writes the record's size here; it is only logged, because the record is read
    // back with the fixed convertedRecordLength.
    uint64_t size = 0;
    // Zero-filled so that bytes the library leaves unwritten read as zeros.
    std::array<quint8, TcHelper::conversionBufferSize> data {};
};

QString text(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// -1 marks a missing file, so a log can tell it apart from an existing empty file.
QString sizeText(const QFileInfo &info)
{
    return QString::number(info.exists() ? info.size() : -1);
}

QString lowModelText()
{
    return QString::number(ToneCatchUtils::lowModelExtendSize);
}

// The percentage comes from progressPercent, so a fraction of 0.456 shows "45%".
ProgressInfo progressInfo(double fraction)
{
    ProgressInfo info;
    info.title = ZkLocalizations::tr(u"Loading");
    info.message = ZkLocalizations::tr(u"Loading, please do not disconnect the device");
    info.fraction = fraction;
    info.countText = QString::number(TcHelper::progressPercent(fraction)) + u'%';
    return info;
}

// The key goes through the localisations, and no file names are listed.
ImportTcResult failure(const QString &key)
{
    return ImportTcResult {{}, false, ZkLocalizations::tr(key)};
}

// The file name goes both into the result's file list and at the front of the message.
ImportTcResult invalidFile(const QString &name)
{
    ImportFileLogger::warning(importTag, u"tc check failed, fileName="_s + name);
    return ImportTcResult {
        {name}, false, name + u' ' + ZkLocalizations::tr(u"is not a valid nam file")};
}

} // namespace

TcHelper &TcHelper::instance()
{
    // The function-local static is set up once, on the first call; every static member reaches the
    // shared state through it.
    static TcHelper *helper = new TcHelper; // lives until the program ends
    return *helper;
}

TcHelper::TcHelper()
{
    // Ticks only arrive once _startTimeOut starts the timer, and each tick counts toward the
    // conversion limit.
    connect(&_timeOutTimer, &QTimer::timeout, this, &TcHelper::_onTimeOutTick);
}

TcHelper::~TcHelper() = default;

// This must run before any conversion: _convert refuses to start while the input WAV path is
// empty, and only the subscription made here can complete a conversion. The isActive check keeps
// repeated calls, as from convertModel, from subscribing twice.
void TcHelper::init()
{
    TcHelper &self = instance();
    self._namInputWavPath = Assets::getNamInputWavPath();
    // The output WAV and the clone file belong to each conversion (see _import).
    ImportFileLogger::info(u"TcHelper.init"_s, u"namInputWavPath="_s + self._namInputWavPath);
    if (!self._processEvents.isActive())
        self._processEvents = GlobalEventBus::instance().on<ZkMessageProcessEvent>(
            &self, [&self](const ZkMessageProcessEvent &event) { self._onProcess(event); });
}

int TcHelper::progressPercent(double fraction)
{
    // Any comparison with NaN is false, so NaN, zero and negative fractions all give 0.
    if (!(fraction > 0)) // NaN too
        return 0;
    // The value is truncated, not rounded, and capped: 0.999 gives 99, and 1.5 gives 100.
    return int(std::min(std::trunc(fraction * 100), 100.0));
}

bool TcHelper::shouldLogProgress(int percent, int lastLoggedPercent)
{
    // _begin sets the last percent to -1, so the first line is logged at 9% or more. After that a
    // line is logged every ten points from the last logged value, plus always at 100: after 12, a
    // report of 21 is skipped and 22 is logged.
    return percent == 100 || percent >= lastLoggedPercent + 10;
}

QString TcHelper::getToneName(const QString &fileName)
{
    // QString::remove drops every occurrence of ".nam", case-sensitively, so "Lead.nam" gives
    // "Lead" and "a.nam.b.nam" gives "a.b", before sanitising and the length cut.
    QString name = fileName;
    name.remove(namExtension);
    return ExString::sanitizeFileName(name).left(maxToneNameLength);
}

// ---- progress reports ---------------------------------------------------------

void TcHelper::_setProgress(double fraction)
{
    // The clamp keeps the stored fraction in 0..1 even when a report's process exceeds its total.
    _nowProgress = std::clamp(fraction, 0.0, 1.0);
}

void TcHelper::_setConverting(bool converting)
{
    _converting = converting;
}

void TcHelper::_onProcess(const ZkMessageProcessEvent &event)
{
    // Only states 2 (a progress report) and 3 (completion) are acted on; any other state is
    // ignored.
    if (event.state == 2) {
        // A report without a total says nothing about the progress.
        if (event.total <= 0)
            return;
        // For example, process 45 of total 100 stores 0.45, shown and logged as 45%.
        _setProgress(double(event.process) / double(event.total));
        const int percent = progressPercent(_nowProgress);
        if (shouldLogProgress(percent, _lastLoggedProgressPercent)) {
            _lastLoggedProgressPercent = percent;
            ImportFileLogger::info(u"TcHelper.convert.progress"_s,
                                   u"process="_s + QString::number(event.process) + u", total="_s
                                       + QString::number(event.total) + u", percent="_s
                                       + QString::number(percent) + u", mode="_s
                                       + QString::number(event.mode));
        }
        // The dialog exists only between its creation in _convert and checkCloWriteIsComplete.
        if (_progressDialog)
            _progressDialog->update(progressInfo(_nowProgress));
    } else if (event.state == 3) {
        ImportFileLogger::info(u"TcHelper.convert.callback"_s,
                               u"native convert callback state=3, process="_s
                                   + QString::number(event.process) + u", total="_s
                                   + QString::number(event.total) + u", mode="_s
                                   + QString::number(event.mode));
        // After a time-out the import has already ended: a late completion changes nothing.
        if (_namConvertCloCompleter && !_conversionComplete()) {
            // Resolving with true resumes the co_await in _convert; the dialog is closed
            // afterwards.
            _completeConversion(true);
            checkCloWriteIsComplete();
        }
    }
}

bool TcHelper::_conversionComplete() const
{
    // With no promise this reads as complete, so a tick arriving outside a conversion just stops
    // the timer.
    return !_namConvertCloCompleter || _namConvertCloCompleter->future().isFinished();
}

void TcHelper::_completeConversion(bool completed)
{
    // The result must be added before finish, so the awaiting future sees true or false. Every
    // caller makes sure the promise exists first.
    _namConvertCloCompleter->addResult(completed);
    _namConvertCloCompleter->finish();
    _setConverting(false);
}

void TcHelper::checkCloWriteIsComplete()
{
    // Nothing happens when no dialog is open, so both completion and time-out can call this.
    if (!_progressDialog)
        return;
    _progressDialog->close();
    _progressDialog.reset();
}

// ---- the conversion time-out ----------------------------------------------------

void TcHelper::_startTimeOut()
{
    // The limit is measured in ticks of this interval, not by one long single-shot wait.
    _timeOutTimer.start(Durations::current().waitTick);
}

void TcHelper::_onTimeOutTick()
{
    // _begin resets the count, so each import counts from zero.
    ++_tickCount;
    if (_conversionComplete()) {
        _timeOutTimer.stop();
        return;
    }
    const auto &durations = Durations::current();
    // The limit is the number of whole ticks that fit in conversionLimit, and at least 1 when the
    // limit is shorter than a tick. A limit 60 ticks long fails the conversion on the 61st tick.
    const auto limit = std::max<qint64>(1, durations.conversionLimit / durations.waitTick);
    if (_tickCount <= limit)
        return;
    // The dialog is closed before the promise resolves, so the awaiting code resumes with no
    // dialog left open.
    checkCloWriteIsComplete();
    ImportFileLogger::error(u"TcHelper.convert.timeout"_s,
                            u"NAM convert timeout after "_s + QString::number(_tickCount)
                                + u" seconds"_s);
    // Resolving with false makes _convert return "Import timeout". Since the future is now
    // finished, a late state-3 event is ignored.
    _completeConversion(false);
    _timeOutTimer.stop();
}

// ---- checks ---------------------------------------------------------------------

bool TcHelper::checkTcFile(const ZkByteList &bytes)
{
    const QString tag = u"TcHelper.checkTcFile"_s;
    using Outcome = ToneCatchCrcUtils::Check::Outcome;
    // The checks run in order: length first, so that header fields can be read, then magic, then
    // CRC. The first failure returns false after its own log line.
    const ToneCatchCrcUtils::Check check = ToneCatchCrcUtils::checkRecord(bytes);
    if (check.outcome == Outcome::tooShort) {
        ImportFileLogger::error(tag, u"check failed"_s,
                                u"record of %1 bytes is shorter than %2"_s.arg(bytes.size())
                                    .arg(ToneCatchFile::fixedSize));
        return false;
    }
    ImportFileLogger::info(tag,
                           u"dataLength="_s + QString::number(bytes.size()) + u", magic="_s
                               + QString::number(check.magic) + u", crc16="_s
                               + QString::number(check.storedCrc) + u", extendSize="_s
                               + QString::number(check.extendSize));
    if (check.outcome == Outcome::badMagic) {
        ImportFileLogger::warning(tag,
                                  u"invalid magic: "_s + QString::number(check.magic)
                                      + u", expected="_s
                                      + QString::number(ToneCatchFile::magicVtsi));
        return false;
    }
    ImportFileLogger::info(tag,
                           u"calculatedCrc="_s + QString::number(check.calculatedCrc)
                               + u", fileCrc="_s + QString::number(check.storedCrc));
    if (check.outcome == Outcome::crcMismatch) {
        ImportFileLogger::warning(tag,
                                  u"crc mismatch: calculated="_s
                                      + QString::number(check.calculatedCrc) + u", file="_s
                                      + QString::number(check.storedCrc));
        return false;
    }
    ImportFileLogger::info(tag, u"check success"_s);
    return true;
}

std::optional<ToneCatchFile> TcHelper::converTcFile(const ZkByteList &bytes)
{
    // The result is a record converted to type 0, version 0, or nullopt when the bytes do not
    // parse or the conversion fails.
    const QString tag = u"TcHelper.converTcFile"_s;
    ImportFileLogger::info(
        tag, u"start low-model conversion, dataLength="_s + QString::number(bytes.size()));
    const std::optional<ToneCatchFile> source = ToneCatchFile::fromBytes(bytes);
    ToneCatchFile target;
    if (!source || !ToneCatchUtils::convertCatchFileType0Ver0(target, *source)) {
        // A blank record would overwrite the user's clone with nothing usable.
        ImportFileLogger::warning(tag,
                                  source
                                      ? u"low-model conversion failed: record type %1, version %2"_s
                                            .arg(source->head.type)
                                            .arg(source->head.version)
                                      : u"low-model conversion failed: not a record"_s);
        return std::nullopt;
    }
    ImportFileLogger::info(tag,
                           u"low-model conversion success, resultLength="_s
                               + QString::number(target.toBytes().size()));
    return target;
}

// ---- the import -----------------------------------------------------------------

// Marks the one import in progress for as long as it lives.
class TcHelper::ImportScope
{
public:
    // Only the first scope finds the flag clear and owns it. A second import that starts while one
    // is running is not the owner, so its end cannot clear the running import's flag.
    ImportScope()
        : _owner(!instance()._importing)
    {
        instance()._importing = true;
    }
    ~ImportScope()
    {
        if (_owner)
            instance()._importing = false;
    }
    // A copy would give the flag two owners, and both destructors would clear it.
    ImportScope(const ImportScope &) = delete;
    ImportScope &operator=(const ImportScope &) = delete;
    bool owner() const { return _owner; }

private:
    const bool _owner;
};

QCoro::Task<bool> TcHelper::_begin(int fxid, int index)
{
    TcHelper &self = instance();
    // The tick count, progress and last-logged percent are reset before each import, so nothing is
    // carried over from an earlier one.
    self._tickCount = 0;
    self._setProgress(0.0);
    self._lastLoggedProgressPercent = -1;
    QFuture<QString> logPath = ImportFileLogger::getLogFilePath();
    // The log file path is awaited only so it can be written into the start line; the task always
    // returns true.
    const QString logFile = co_await logPath;
    ImportFileLogger::info(importTag,
                           u"start import, fxid="_s + QString::number(fxid) + u", index="_s
                               + QString::number(index) + u", logFile="_s + logFile);
    co_return true;
}

QCoro::Task<QString> TcHelper::_chooseName(ChooseName chooseName, QString namPath)
{
    // The callback gets a name proposed from the file name by getToneName; an empty answer is
    // treated as a cancel in _import.
    QCoro::Task<QString> naming = chooseName(getToneName(QFileInfo(namPath).fileName()));
    co_return co_await naming;
}

QCoro::Task<ImportTcResult> TcHelper::importSingleTc(int fxid, int index, ConfirmFile confirm,
                                                     ChooseName chooseName)
{
    // The scope lives until the coroutine returns, so it covers every await below; a refusal
    // happens before any shared state is reset.
    const ImportScope scope;
    if (!scope.owner())
        co_return _refuseSecondImport();
    QCoro::Task<bool> beginning = _begin(fxid, index);
    co_await beginning;

    const QStringList extensions {u"nam"_s};
    QCoro::Task<QStringList> picking =
        FilePicker::pickFiles(ZkLocalizations::tr(u"Import Clone"), extensions, false);
    const QStringList picked = co_await picking;
    // Only the first picked path is used, and an empty first entry counts as a cancel, like an
    // empty list.
    if (picked.isEmpty() || picked.first().isEmpty()) {
        ImportFileLogger::warning(importTag, u"file picker canceled or no NAM path selected"_s);
        co_return failure(u"Import cancel"_s);
    }
    // A null callback skips the confirmation step.
    if (confirm) {
        QCoro::Task<bool> confirming = confirm(picked.first());
        if (!co_await confirming) {
            ImportFileLogger::warning(importTag,
                                      u"the import was cancelled after the file was shown"_s);
            co_return failure(u"Import cancel"_s);
        }
    }
    QCoro::Task<ImportTcResult> importing = _import(fxid, index, picked.first(), chooseName);
    co_return co_await importing;
}

QCoro::Task<ImportTcResult> TcHelper::importFile(int fxid, int index, QString namPath,
                                                 ChooseName chooseName, bool replaceWithoutHost)
{
    // This is the same flow without the picker; replaceWithoutHost is passed on to the
    // slot-replace confirmation.
    const ImportScope scope;
    if (!scope.owner())
        co_return _refuseSecondImport();
    QCoro::Task<bool> beginning = _begin(fxid, index);
    co_await beginning;
    QCoro::Task<ImportTcResult> importing =
        _import(fxid, index, namPath, chooseName, replaceWithoutHost);
    co_return co_await importing;
}

ImportTcResult TcHelper::_refuseSecondImport()
{
    // The working files, the completion and the progress belong to the running import.
    ImportFileLogger::warning(importTag, u"another import is running, this one is refused"_s);
    // Nothing shared is touched; the caller only gets a generic failure.
    return failure(u"Import fail"_s);
}

QCoro::Task<ImportTcResult> TcHelper::_import(int fxid, int index, QString namPath,
                                              ChooseName chooseName, bool replaceWithoutHost)
{
    const QFileInfo namInfo(namPath);
    QString name = namInfo.fileName();
    ImportFileLogger::info(importTag,
                           u"selected NAM file path="_s + namPath + u", name="_s + name
                               + u", exists="_s + text(namInfo.exists()) + u", size="_s
                               + sizeText(namInfo));
    // Unlike getToneName, this chops only a trailing ".nam", so "Room.nam" gives "Room".
    if (name.endsWith(namExtension))
        name.chop(namExtension.size());
    // The library opens the file on this thread: a FIFO or a device would stall it.
    if (const UserPath::UserPathResult check = UserPath::check(namPath, UserPath::Kind::toneModel);
        !check.ok) {
        ImportFileLogger::warning(importTag, u"NAM file refused: "_s + check.reason);
        // The refusal lists the file and carries the check's own message, not a translated key.
        co_return ImportTcResult {{namInfo.fileName()}, false, check.message};
    }
    // A used slot is replaced only when the user agrees, asked before its name.
    QCoro::Task<bool> confirming = SlotReplace::confirm(ItemKind::clone, index, replaceWithoutHost);
    if (!co_await confirming) {
        ImportFileLogger::warning(importTag, u"replacing the used slot was cancelled"_s);
        co_return failure(u"Import cancel"_s);
    }
    // The slot's name, once the file is known to be one (by default made from
    // the file's name when the record is sent).
    QString slotName = name;
    // With no callback the chopped file name is kept; an empty chosen name cancels the import.
    if (chooseName) {
        QCoro::Task<QString> naming = _chooseName(chooseName, namPath);
        slotName = co_await naming;
        if (slotName.isEmpty())
            co_return failure(u"Import cancel"_s);
    }

    QCoro::Task<Conversion> converting = _convert(namPath);
    const Conversion conversion = co_await converting;
    // An empty record means failure, and failureKey is the localisation key that failure()
    // translates.
    if (conversion.record.isEmpty())
        co_return failure(conversion.failureKey);

    // The path is passed along so the history can record the record's source file.
    QCoro::Task<ImportTcResult> sending =
        sendRecord(fxid, index, slotName, ByteOrder::toByteList(conversion.record), namPath);
    co_return co_await sending;
}

QCoro::Task<TcHelper::Conversion> TcHelper::_convert(QString namPath)
{
    TcHelper &self = instance();
    // A fresh promise replaces the previous one before any early return. Every failure below
    // resolves it with false, so _conversionComplete holds and a running timer stops.
    self._namConvertCloCompleter = std::make_shared<QPromise<bool>>();
    self._namConvertCloCompleter->start();
    // Working files of this conversion alone, removed when the import ends, so
    // that another conversion at the same time never reads or writes them.
    const std::unique_ptr<QTemporaryFile> outputWav = Assets::newNamOutputWavFile();
    const std::unique_ptr<QTemporaryFile> clo = Assets::newCloFile();
    // A temporary file that could not be made gives an empty path, which the next check rejects.
    const QString outputWavPath = outputWav ? outputWav->fileName() : QString();
    const QString cloPath = clo ? clo->fileName() : QString();
    ImportFileLogger::info(importTag,
                           u"prepare convert, cloPath="_s + cloPath + u", inputWav="_s
                               + self._namInputWavPath + u", outputWav="_s + outputWavPath);
    if (cloPath.isEmpty() || outputWavPath.isEmpty() || self._namInputWavPath.isEmpty()) {
        ImportFileLogger::error(importTag, u"working files unavailable, conversion not started"_s);
        self._completeConversion(false);
        co_return Conversion {{}, u"Import fail"_s};
    }
    ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    if (!device) {
        ImportFileLogger::error(importTag, u"current device is null, conversion not started"_s);
        self._completeConversion(false);
        co_return Conversion {{}, u"Import fail"_s};
    }

    // The buffers are on the heap so they can outlive this coroutine if the conversion times out.
    auto buffers = std::make_unique<ConversionBuffers>();
    // The dialog is created before the native call, so reports that arrive while that call runs
    // can already update it.
    self._progressDialog = std::make_unique<ProgressDialog>(progressInfo(self._nowProgress));
    self._setConverting(true);
    // The return value is only logged; success is decided by the promise, and the library writes
    // into the size cell and the buffer.
    const int returned = DeviceManager::instance().namConvertCloData(
        device->nativeHandle, self._namInputWavPath, outputWavPath, namPath, buffers->data.data(),
        &buffers->size);
    ImportFileLogger::info(importTag,
                           u"native namConvertCloData returned "_s + QString::number(returned));

    // Ticks start only after the native call returns, so the time that call takes is not counted.
    self._startTimeOut();
    QFuture<bool> finished = self._namConvertCloCompleter->future();
    bool converted = false;
    {
        // The conversion reports through progress messages: pump the device fast.
        const ZkDevice::FastPumpHold fastPump;
        // The result is true from a state-3 event, or false from the time-out.
        converted = co_await finished;
    }
    const QString nativeSize = QString::number(buffers->size);
    ImportFileLogger::info(importTag,
                           u"convert finished, success="_s + text(converted)
                               + u", nativeDataSize="_s + nativeSize);
    if (!converted) {
        // After a time-out the buffers are not freed but kept in _abandonedBuffers, because the
        // native side holds their addresses and never reported an end. shared_ptr<void> still
        // keeps ConversionBuffers' deleter.
        self._abandonedBuffers.push_back(std::shared_ptr<void>(std::move(buffers)));
        co_return Conversion {{}, u"Import timeout"_s};
    }

    // Exactly convertedRecordLength bytes are taken from the start of the buffer, whatever size
    // the library reported.
    const QByteArray converted8840(reinterpret_cast<const char *>(buffers->data.data()),
                                   convertedRecordLength);
    ImportFileLogger::info(importTag,
                           u"read converted pointer data, fixedLength="_s
                               + QString::number(convertedRecordLength) + u", nativeDataSize="_s
                               + nativeSize);
    {
        // Opens the same file again: no other conversion has its name.
        const bool written =
            clo->open() && clo->write(converted8840) == converted8840.size() && clo->flush();
        // Because of the short-circuit, a failed open skips the write, and a partial write counts
        // as failed. These failures are only logged; the read-back below turns an empty file into
        // a failure.
        if (!written)
            ImportFileLogger::error(importTag, u"cannot write clo file"_s, clo->errorString());
        clo->close();
    }
    const QFileInfo cloInfo(cloPath);
    ImportFileLogger::info(importTag,
                           u"write clo file path="_s + cloPath + u", exists="_s
                               + text(cloInfo.exists()) + u", size="_s + sizeText(cloInfo));
    // The buffers are freed once the record has been copied out.
    buffers.reset();

    QFile cloFile(cloPath);
    // The record returned is what was read back from the working file, not the in-memory copy; a
    // file that cannot be opened reads as empty.
    const QByteArray stored = cloFile.open(QIODevice::ReadOnly) ? cloFile.readAll() : QByteArray();
    if (stored.isEmpty()) {
        ImportFileLogger::error(importTag, u"converted clo file is empty"_s);
        co_return Conversion {{}, u"Import fail"_s};
    }
    co_return Conversion {stored, {}};
}

std::optional<ZkByteList> TcHelper::deviceRecord(ZkByteList data)
{
    // A record that fails the length, magic or CRC check is rejected before anything is converted.
    if (!checkTcFile(data))
        return std::nullopt;

    const std::optional<ToneCatchFile> record = ToneCatchFile::fromBytes(data);
    // Only records whose extendSize exceeds the low-model size are converted; other valid records,
    // and any that do not parse, are returned unchanged.
    if (record && record->head.extendSize > ToneCatchUtils::lowModelExtendSize) {
        ImportFileLogger::info(importTag,
                               u"extendSize "_s + QString::number(record->head.extendSize)
                                   + u" > "_s + lowModelText() + u", converting to low model"_s);
        const std::optional<ToneCatchFile> low = converTcFile(data);
        if (!low)
            return std::nullopt;
        // The converted record replaces the data that is returned.
        data = low->toBytes();
        ImportFileLogger::info(importTag,
                               u"low-model converted dataLength="_s + QString::number(data.size()));
    }
    return data;
}

// This converts and readies a record without sending it or touching a slot, returning either the
// bytes or a message.
QCoro::Task<TcHelper::ConvertedModel> TcHelper::convertModel(QString namPath)
{
    const ImportScope scope;
    if (!scope.owner()) {
        // The refusal is only logged; the caller gets its own message instead of the generic
        // import failure.
        _refuseSecondImport();
        co_return ConvertedModel {{}, ZkLocalizations::tr(u"another import is running")};
    }
    // The working WAV and the progress reports, when nothing set them up yet (the
    // command line sets them up on the first conversion).
    if (instance()._namInputWavPath.isEmpty() || !instance()._processEvents.isActive())
        init();
    // -1 takes the place of the effect id and slot index, which are only logged here.
    QCoro::Task<bool> beginning = _begin(-1, -1);
    co_await beginning;
    if (const UserPath::UserPathResult check = UserPath::check(namPath, UserPath::Kind::toneModel);
        !check.ok)
        co_return ConvertedModel {{}, check.message};
    QCoro::Task<Conversion> converting = _convert(namPath);
    const Conversion conversion = co_await converting;
    if (conversion.record.isEmpty())
        co_return ConvertedModel {{}, ZkLocalizations::tr(conversion.failureKey)};
    // The bytes returned are those a device accepts, low-model converted when needed.
    const std::optional<ZkByteList> ready = deviceRecord(ByteOrder::toByteList(conversion.record));
    if (!ready)
        co_return ConvertedModel {{},
                                  QFileInfo(namPath).fileName() + u' '
                                      + ZkLocalizations::tr(u"is not a valid nam file")};
    co_return ConvertedModel {ByteOrder::toByteArray(*ready), {}};
}

QCoro::Task<ImportTcResult> TcHelper::sendRecord(int fxid, int index, QString name, ZkByteList data,
                                                 QString sourceFile)
{
    // The name is passed through getToneName again, so a chosen name is sanitised and cut to the
    // maximum length too.
    const QString toneName = getToneName(name);
    ImportFileLogger::info(
        importTag, u"toneName="_s + toneName + u", tcDataLength="_s + QString::number(data.size()));
    // The record is checked and low-model converted here, so records that bypassed _import are
    // covered as well.
    const std::optional<ZkByteList> ready = deviceRecord(data);
    if (!ready)
        co_return invalidFile(name);
    data = *ready;

    // The QPointer goes null if the provider is destroyed during the wait, so it is tested again
    // before setCloneSlotUsed.
    QPointer<DeviceDataProvider> provider = DeviceDataProvider::current();
    ImportFileLogger::info(importTag,
                           u"send importTC, fxid="_s + QString::number(fxid) + u", toneName="_s
                               + toneName + u", dataLength="_s + QString::number(data.size()));
    bool acknowledged = false;
    // The old name is read before sending, so the history can record what the slot held.
    const QString nameBefore = HistoryHooks::slotName(ItemKind::clone, index);
    if (provider) {
        provider->importTC(fxid, toneName, data);
        QCoro::Task<bool> waiting = provider->waitImportTc();
        acknowledged = co_await waiting;
    }
    ImportFileLogger::info(importTag, u"wait importTC result="_s + text(acknowledged));
    // Without a provider nothing is sent and acknowledged stays false, so the import reports a
    // failure.
    if (!acknowledged || !provider) {
        ImportFileLogger::warning(importTag,
                                  u"device import timeout or failed, fxid="_s
                                      + QString::number(fxid) + u", toneName="_s + toneName);
        co_return failure(u"Import fail"_s);
    }
    // The slot is marked used, and the history entry written, only after the device acknowledges
    // the record.
    provider->setCloneSlotUsed(index, toneName);
    HistoryHooks::slotImported(ItemKind::clone, index, fxid, nameBefore, toneName,
                               ByteOrder::toByteArray(data), sourceFile);
    co_return ImportTcResult {{}, true, ZkLocalizations::tr(u"Import success")};
}
