#pragma once

#include "irs/import_ir_helper.h"
#include "look_inside/ir_look.h"
#include "look_inside/nam_card.h"
#include "look_inside/preset_chain.h"
#include "model/module_model.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <qcoro/qcorotask.h>

// Where the look-inside views get their input: the packaged catalogue of a
// model, a preset file, an IR file and a tone-model file named by the user
// (each through UserPath first). The window and brevane-cli share these.
namespace LookSources {

// The packaged catalogue of a model (its port name); parsed on every call.
CatalogueResult<ModuleModel> catalogueOf(const QString &portName);

// A .prst file's chain, named with the catalogue of the model in its header.
// error: the file's name and why it cannot be shown.
PresetChainResult chainOfFile(const QString &path);

// A payload of the connected device's model: named with the catalogue the
// module provider holds when it is that model's (on the provider's thread),
// else as chainWithPackagedCatalogue.
PresetChainResult chainOfPayload(const ZkByteList &payload, const QString &portName);
// A payload named with the packaged catalogue of the model, parsed for the call.
PresetChainResult chainWithPackagedCatalogue(const ZkByteList &payload, const QString &portName);

// The connected device's presets at the positions, as chains (chainOfPayload),
// fetched with the export's requests: the one fetch of a device preset's chain,
// for the window's views and brevane-cli's show and diff. sent is false when
// there is no device or it did not send every preset; chains then is empty.
struct DeviceChains
{
    bool sent = false;
    QList<PresetChainResult> chains; // one per position, in order
};
QCoro::Task<DeviceChains> chainsOfDevice(QList<int> positions);

// An IR file as the import would send it.
struct IrPreview
{
    QString path;
    QString fileName;
    IrFacts facts;
    // The samples are the library's 24-bit mono copy (the file needed the
    // normaliser and a library was loaded); otherwise the reader's of the file.
    bool converted = false;
    // The import's own answer for the bytes read here: what "Import" sends (none
    // for a file that needs the normaliser when no library is loaded).
    IRPickerResult picked;
    QList<double> samples; // the block's samples, full scale 1.0
    QList<QPointF> response; // (Hz, dB) from 20 Hz to 20 kHz
    double peakDb = IrLook::floorDb;
    QString error; // the file cannot be previewed or imported, and why

    bool ok() const { return error.isEmpty(); }
};
IrPreview irPreview(const QString &path);

// irPreview in two steps, so that a window reads and draws off its own thread.
// The first reads the file once, its facts and the picture of the block as the
// reader takes it from the file: no library, safe on any thread.
struct IrFileLook
{
    IrPreview preview;
    QByteArray bytes; // the file as read
    QString blockProblem; // why the reader takes no block from the file
};
IrFileLook lookAtIrFile(const QString &path);
// The second, on the thread that may call the library: what the import sends
// for those bytes, and the picture of the library's copy when it converts.
IrPreview irPreviewOf(IrFileLook look);

// A tone-model file's card; error names the file and why.
NamCardResult namCardOfFile(const QString &path);

} // namespace LookSources
