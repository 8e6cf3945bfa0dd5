#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

// What the file dialog and the WAV reader made of the picked files.
struct IRPickerResult
{
    QStringList validNames; // file names with extension
    QStringList validPaths; // the paths of the valid files, in the order of validNames
    QStringList invalidNames;
    QStringList invalidReasons; // why each invalid file was refused, in the order of invalidNames
    QList<QList<int>> validData; // the 2048-byte IR block of each valid file
    // Translated, when the first invalid file could not be read at all (not a
    // readable regular file within the cap, or a failed read): its name and why.
    QString refusal;
    bool cancelled = false;
};

// The outcome of one IR import, for a toast.
struct ImportIrResult
{
    QStringList invalidFiles;
    bool success = true;
    QString message; // already translated
};

// Fills a user-IR slot of the device from a WAV file: picks the file, lets the
// library normalise anything that is not 24-bit mono at 44 100 Hz, turns the
// first samples into the device's 2048-byte block and sends it with a short name.
// Keeps no state between imports.
class ImportIRHelper
{
public:
    // Asked for the slot's name with the one made from the file; an empty answer
    // cancels.
    using ChooseName = std::function<QCoro::Task<QString>(QString suggested)>;

    // Picks a file and imports it into the slot at `index` of the user-IR list,
    // whose module id is `fxId`. Only the first picked file is imported.
    static QCoro::Task<ImportIrResult> importSingleIr(int fxId, int index);

    // The open-file dialog for one ".wav" file, then readIrFiles on its answer.
    static QCoro::Task<IRPickerResult> pickerIRFile();
    // Reads and checks the given files, each after UserPath::check and never
    // more than an IR file's cap (a file that cannot be read is invalid, and
    // refusal says why). The normalisation runs on the calling thread.
    static IRPickerResult readIrFiles(const QStringList &paths);
    // readIrFiles' step for one file whose bytes were already read from `path`
    // (through UserPath): adds it to `result` as valid or invalid. A file that
    // needs normalising goes to the library by its path.
    static void addIrFile(IRPickerResult &result, const QString &path, const QByteArray &bytes);
    // Sends the first valid file of `picked` to the slot and waits for the
    // device's acknowledgement. A used slot is replaced only when the user agrees
    // (SlotReplace::confirm; without a screen, when replaceWithoutHost); then
    // chooseName, when given, is asked for the slot's name (offered the one made
    // from the file's; it passes the same rule; an empty answer cancels).
    static QCoro::Task<ImportIrResult> importPicked(IRPickerResult picked, int fxId, int index,
                                                    ChooseName chooseName = {},
                                                    bool replaceWithoutHost = false);

    // The slot name made from a file name: ".wav" (lower case only) removed,
    // every character outside the item-name set dropped or replaced, at most
    // ten characters.
    static QString irSlotName(const QString &fileName);

    static constexpr int irNameMaxLength = 10;

private:
    static void _addInvalid(IRPickerResult &result, const QString &path, const QString &problem);
    // The IR block of a WAV file; empty when it is not a valid IR file (and
    // *problem says why).
    static QList<int> _wavFileBytes2ListInt(const QByteArray &bytes, const QString &path,
                                            QString *problem);
    // The library's normalised copy of the file, with its format chunk moved to
    // offset 12; empty when the library cannot convert it or the copy cannot be read.
    static QByteArray _convertNormWavData(const QString &path);
};
