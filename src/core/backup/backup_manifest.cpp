/*
 * Writes and reads the backup manifest as JSON. write turns a Manifest into an indented object.
 * read caps the size, parses it, requires the format first, then reads the top-level fields, each
 * preset entry and the two slot lists. Every field goes through Fields objects that share one
 * error string and keep only the first problem, with its path. Loops stop once that string is set,
 * so read returns either a full manifest or the first problem, never both.
 */
#include "backup_manifest.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// More presets or slots than any model has; a longer list is not a manifest of ours.
constexpr int maxEntries = 10000;

QJsonObject slotObject(const BackupManifest::Slot &slot)
{
    return {{u"slot"_s, slot.slot}, {u"name"_s, slot.name}, {u"used"_s, slot.used}};
}

QJsonArray slotArray(const QList<BackupManifest::Slot> &slots)
{
    QJsonArray array;
    for (const BackupManifest::Slot &slot : slots)
        array.append(slotObject(slot));
    return array;
}

// Reads the fields of one object; the first problem wins and names the field.
class Fields
{
public:
    // Several Fields objects, for the root and for each entry, can share one error string, so a
    // problem found by any of them silences later ones. The string must outlive the object.
    Fields(const QJsonObject &object, QString where, QString *error)
        : _object(object)
        , _where(std::move(where))
        , _error(error)
    { }

    // A missing key is recorded by take; toString then gives an empty text.
    QString text(QStringView key)
    {
        const QJsonValue value = take(key);
        if (!value.isUndefined() && !value.isString())
            fail(key, u"not a text"_s);
        return value.toString();
    }

    // A missing or wrong value is recorded, and the value read is false.
    bool flag(QStringView key)
    {
        const QJsonValue value = take(key);
        if (!value.isUndefined() && !value.isBool())
            fail(key, u"not true or false"_s);
        return value.toBool();
    }

    // A whole number from low to high.
    int number(QStringView key, int low, int high)
    {
        // A missing number is reported by take and read as low.
        const QJsonValue value = take(key);
        if (value.isUndefined())
            return low;
        // The -1.0 default only matters for non-numbers, which isDouble already rejects.
        const double d = value.toDouble(-1.0);
        // Whole numbers are the ones that survive a round trip through qint64. For example, 3.5
        // becomes 3, which differs from 3.5, so it fails; a slot of 0 fails its range of 1 to
        // maxEntries.
        if (!value.isDouble() || d != double(qint64(d)) || d < low || d > high) {
            fail(key,
                 u"not a whole number from "_s + QString::number(low) + u" to "_s
                     + QString::number(high));
            return low;
        }
        return int(d);
    }

    QJsonArray array(QStringView key)
    {
        const QJsonValue value = take(key);
        if (!value.isUndefined() && !value.isArray())
            fail(key, u"not a list"_s);
        const QJsonArray array = value.toArray();
        // An overlong list is reported but still returned; the caller's loops stop on the error.
        if (array.size() > maxEntries)
            fail(key, u"more than "_s + QString::number(maxEntries) + u" entries"_s);
        return array;
    }

    // Only the first problem is kept, prefixed by where and the key, for example
    // "presets[2].sha256: not 64 hexadecimal digits".
    void fail(QStringView key, const QString &why)
    {
        if (_error->isEmpty())
            *_error = _where + key.toString() + u": "_s + why;
    }

    bool ok() const { return _error->isEmpty(); }

private:
    QJsonValue take(QStringView key)
    {
        // The object is a copy, so value() reads a field without changing anything.
        const QJsonValue value = _object.value(key);
        if (value.isUndefined())
            fail(key, u"missing"_s);
        return value;
    }

    QJsonObject _object;
    QString _where;
    QString *_error;
};

bool isHexDigest(const QString &text)
{
    // 64 lowercase hex digits, the form sha256Hex produces for a 32-byte digest; uppercase digits
    // are refused.
    if (text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

// A name in the backup's own folder, and nothing that reaches out of it or hides.
bool isPlainPresetFileName(const QString &name)
{
    // A leading dot rejects hidden names and ".." forms. Either slash rejects subfolders and
    // paths, and a NUL could cut the name short when the file is opened.
    return name.endsWith(u".prst"_s) && !name.startsWith(u'.') && !name.contains(u'/')
        && !name.contains(u'\\') && !name.contains(QChar(0));
}

QList<BackupManifest::Slot> readSlots(const QJsonArray &array, const QString &key, QString *error)
{
    QList<BackupManifest::Slot> slots;
    QSet<int> seen;
    // The loop also stops when an earlier read left an error, so slots after a problem are never
    // read.
    for (qsizetype i = 0; i < array.size() && error->isEmpty(); ++i) {
        const QString where = key + u'[' + QString::number(i) + u"]."_s;
        if (!array.at(i).isObject()) {
            *error = key + u'[' + QString::number(i) + u"]: not an object"_s;
            break;
        }
        // where is prefixed to each field's problem, for example "irSlots[0].name: missing".
        Fields fields(array.at(i).toObject(), where, error);
        BackupManifest::Slot slot;
        slot.slot = fields.number(u"slot", 1, maxEntries);
        slot.name = fields.text(u"name");
        slot.used = fields.flag(u"used");
        // A duplicate is checked only when the entry read cleanly, so a rejected slot number (read
        // as 1) is not also reported as given twice.
        if (fields.ok() && seen.contains(slot.slot))
            fields.fail(u"slot", u"given twice"_s);
        seen.insert(slot.slot);
        slots.append(slot);
    }
    return slots;
}

} // namespace

QByteArray BackupManifest::sha256Hex(const QByteArray &bytes)
{
    // Lowercase hexadecimal of the SHA-256 digest: 64 characters, the form isHexDigest accepts.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray BackupManifest::write(const Manifest &manifest)
{
    QJsonArray presets;
    for (const Preset &preset : manifest.presets) {
        presets.append(QJsonObject {{u"label"_s, preset.label},
                                    {u"position"_s, preset.position},
                                    {u"name"_s, preset.name},
                                    {u"file"_s, preset.file},
                                    {u"sha256"_s, QString::fromLatin1(preset.sha256)},
                                    {u"usesUserIr"_s, preset.usesUserIr},
                                    {u"usesClone"_s, preset.usesClone}});
    }
    const QJsonObject root {
        {u"format"_s, manifest.format},
        {u"model"_s, manifest.model},
        {u"portName"_s, manifest.portName},
        {u"firmware"_s, manifest.firmware},
        {u"created"_s, manifest.created.toString(Qt::ISODate)},
        {u"program"_s, manifest.program},
        {u"presets"_s, presets},
        {u"irSlots"_s, slotArray(manifest.irSlots)},
        {u"cloneSlots"_s, slotArray(manifest.cloneSlots)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

BackupManifest::ReadResult BackupManifest::read(const QByteArray &bytes)
{
    ReadResult result;
    // The size cap comes before any parsing.
    if (bytes.size() > maxFileSize) {
        result.error = u"larger than any manifest"_s;
        return result;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.error = u"not JSON ("_s + parseError.errorString() + u" at byte "_s
            + QString::number(parseError.offset) + u')';
        return result;
    }
    if (!document.isObject()) {
        result.error = u"not a JSON object"_s;
        return result;
    }
    const QJsonObject root = document.object();
    QString error;
    Fields fields(root, QString(), &error);
    Manifest manifest;
    // The format first: a later format may change every other field.
    const QJsonValue format = root.value(u"format");
    // The format must be a JSON number equal to currentFormat; a string such as "1" fails as not a
    // number. It is checked before any other field so that no field problem is reported for a
    // manifest of another format.
    if (!format.isDouble() || format.toDouble() != currentFormat) {
        result.error = format.isUndefined()
            ? u"format: missing"_s
            : u"format: "_s + format.toVariant().toString() + u", this program reads format 1"_s;
        return result;
    }
    manifest.model = fields.text(u"model");
    manifest.portName = fields.text(u"portName");
    manifest.firmware = fields.text(u"firmware");
    const QString created = fields.text(u"created");
    manifest.program = fields.text(u"program");
    const QJsonArray presets = fields.array(u"presets");
    const QJsonArray irSlots = fields.array(u"irSlots");
    const QJsonArray cloneSlots = fields.array(u"cloneSlots");
    // The date is parsed only when the top-level fields read cleanly; after an earlier problem its
    // message would be dropped anyway.
    if (fields.ok()) {
        manifest.created = QDateTime::fromString(created, Qt::ISODateWithMs);
        if (!manifest.created.isValid())
            fields.fail(u"created", u"not a date and time (ISO 8601)"_s);
    }

    QSet<int> positions;
    QSet<QString> files;
    // Stops at the first problem, including one left by the top-level fields.
    for (qsizetype i = 0; i < presets.size() && error.isEmpty(); ++i) {
        const QString where = u"presets["_s + QString::number(i) + u"]."_s;
        if (!presets.at(i).isObject()) {
            error = u"presets["_s + QString::number(i) + u"]: not an object"_s;
            break;
        }
        Fields entry(presets.at(i).toObject(), where, &error);
        Preset preset;
        preset.label = entry.text(u"label");
        preset.position = entry.number(u"position", 0, maxEntries);
        preset.name = entry.text(u"name");
        preset.file = entry.text(u"file");
        const QString digest = entry.text(u"sha256");
        preset.usesUserIr = entry.flag(u"usesUserIr");
        preset.usesClone = entry.flag(u"usesClone");
        // A missing or mistyped field ends the loop before the name, digest and duplicate checks.
        if (!entry.ok())
            break;
        // The else-if chain reports at most one of these problems per entry, in this order.
        if (!isPlainPresetFileName(preset.file))
            entry.fail(u"file",
                       u"\""_s + preset.file + u"\" is not a .prst file of the backup's folder"_s);
        else if (!isHexDigest(digest))
            entry.fail(u"sha256", u"not 64 hexadecimal digits"_s);
        else if (positions.contains(preset.position))
            entry.fail(u"position", QString::number(preset.position) + u" is given twice"_s);
        else if (files.contains(preset.file))
            entry.fail(u"file", u"\""_s + preset.file + u"\" is given twice"_s);
        // The digest is stored as Latin-1 bytes, exact once isHexDigest has passed; on failure the
        // entry is still stored, but read discards the manifest.
        preset.sha256 = digest.toLatin1();
        // Recorded even after a failure; the loop ends on the next test of error anyway.
        positions.insert(preset.position);
        files.insert(preset.file);
        manifest.presets.append(preset);
    }
    // The slot lists are read only when the presets passed, so the first problem is still the one
    // reported.
    if (error.isEmpty())
        manifest.irSlots = readSlots(irSlots, u"irSlots"_s, &error);
    if (error.isEmpty())
        manifest.cloneSlots = readSlots(cloneSlots, u"cloneSlots"_s, &error);
    if (!error.isEmpty()) {
        result.error = error;
        return result;
    }
    result.manifest = std::move(manifest);
    return result;
}
