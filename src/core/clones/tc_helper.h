#pragma once

#include "controller/global_event_bus.h"
#include "model/catch_file.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>

#include <memory>
#include <optional>
#include <vector>

class ProgressDialog;
template<typename T> class QPromise;
struct ZkMessageProcessEvent;

// The outcome of a tone-capture import, for the screen that started it.
struct ImportTcResult
{
    QStringList invalidFiles;
    bool success = true;
    QString message; // translated
};

// Imports a tone model (.nam) into a sound-clone slot: the library converts the
// model into a tone-capture record while a progress dialog follows its reports;
// the record goes to the working clone file, is checked, shrunk to the small
// form the device takes when it is larger, and sent to the slot. Every step goes
// to the import log. One import at a time.
class TcHelper final : public QObject
{
    Q_OBJECT
public:
    static TcHelper &instance();

    // Once at start-up: the conversion's working WAV files, and the progress
    // reports for the rest of the run.
    static void init();

    // Asked with the picked file before anything is converted; false cancels.
    using ConfirmFile = std::function<QCoro::Task<bool>(QString path)>;

    // Asked for the slot's name before the conversion, with the name made from the
    // file; an empty answer cancels.
    using ChooseName = std::function<QCoro::Task<QString>(QString suggested)>;

    // Asks for a .nam file, then imports it (importFile) once confirm, when
    // given, agrees.
    static QCoro::Task<ImportTcResult> importSingleTc(int fxid, int index, ConfirmFile confirm = {},
                                                      ChooseName chooseName = {});
    // Imports the given .nam file into the clone slot `index` (module id fxid).
    // Both replace a used slot only when the user agrees (SlotReplace::confirm,
    // before the conversion and before the name is asked; without a screen, when
    // replaceWithoutHost).
    static QCoro::Task<ImportTcResult> importFile(int fxid, int index, QString namPath,
                                                  ChooseName chooseName = {},
                                                  bool replaceWithoutHost = false);

    // The part of an import after the conversion: checks the record read back from
    // the clone file, shrinks it when needed and sends it to the slot. name is the
    // model's file name without ".nam"; sourceFile the model's path (for the
    // history).
    static QCoro::Task<ImportTcResult> sendRecord(int fxid, int index, QString name,
                                                  ZkByteList record, QString sourceFile = {});

    // A tone model converted into the record the device takes (checked, and shrunk
    // to the small form when larger), or why it could not be (translated).
    struct ConvertedModel
    {
        QByteArray record; // empty: not converted
        QString failure;
    };
    // Converts the .nam file without sending it (the restore sends it with the
    // rest of a backup, as one operation of the history). One conversion at a time.
    static QCoro::Task<ConvertedModel> convertModel(QString namPath);
    // The record as the device takes it: checked, and shrunk to the small form
    // when larger; none when it is not a valid record.
    static std::optional<ZkByteList> deviceRecord(ZkByteList data);

    // Logs what the check of a received record found; true when it is valid.
    static bool checkTcFile(const ZkByteList &bytes);
    // The small form of a record; none when the record cannot be shrunk (a type
    // or version the device does not know, or not a record at all).
    static std::optional<ToneCatchFile> converTcFile(const ZkByteList &bytes);
    // The slot name for a file name: without ".nam", file-name characters only,
    // at most 10 of them.
    static QString getToneName(const QString &fileName);

    // Whole percent of a conversion fraction, clamped to 0..100.
    static int progressPercent(double fraction);
    // The progress log keeps one line per 10 points, and always the one at 100.
    static bool shouldLogProgress(int percent, int lastLoggedPercent);

    // Conversion progress, 0.0 to 1.0.
    double nowProgress() const { return _nowProgress; }
    // True from the start of a conversion until it completes or times out.
    bool isConverting() const { return _converting; }

    static constexpr int conversionBufferSize = 50000;
    static constexpr int convertedRecordLength = 8840; // what is read of the buffer
    static constexpr int maxToneNameLength = 10;

private:
    TcHelper();
    ~TcHelper() override;

    class ImportScope;
    static QCoro::Task<bool> _begin(int fxid, int index);
    static ImportTcResult _refuseSecondImport();
    // chooseName: asked for the slot's name once the file passed its check and a
    // used slot's replacement was agreed.
    static QCoro::Task<ImportTcResult> _import(int fxid, int index, QString namPath,
                                               ChooseName chooseName = {},
                                               bool replaceWithoutHost = false);
    // The library's conversion of the .nam file, with its progress dialog: the
    // record read back from the working clone file, or the untranslated key of
    // why there is none ("Import timeout", "Import fail").
    struct Conversion
    {
        QByteArray record;
        QString failureKey;
    };
    static QCoro::Task<Conversion> _convert(QString namPath);
    // The name chosen for the slot, offered the one made from the file's; empty
    // when cancelled.
    static QCoro::Task<QString> _chooseName(ChooseName chooseName, QString namPath);
    void _onProcess(const ZkMessageProcessEvent &event);
    void _setProgress(double fraction);
    void _setConverting(bool converting);
    void _startTimeOut();
    void _onTimeOutTick();
    // Closes the progress dialog (when one is open); it checks nothing.
    void checkCloWriteIsComplete();
    void _completeConversion(bool completed);
    bool _conversionComplete() const;

    double _nowProgress = 0;
    int _lastLoggedProgressPercent = -1;
    bool _converting = false;
    std::shared_ptr<QPromise<bool>> _namConvertCloCompleter;
    int _tickCount = 0;
    QTimer _timeOutTimer;
    std::unique_ptr<ProgressDialog> _progressDialog;
    QString _namInputWavPath;
    // Buffers of conversions that timed out: the library may still write into
    // them, so they live as long as the program.
    std::vector<std::shared_ptr<void>> _abandonedBuffers;
    bool _importing = false;
    GlobalEventBus::Subscription _processEvents;
};
