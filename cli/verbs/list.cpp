// brevane-cli list presets|clones|irs [--json]: one line per item, labelled as
// every command takes it.
#include "cli_command.h"
#include "cli_session.h"
#include "cli_words.h"

#include "extension/ex_int.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// list verb: it fetches one kind of list from the device, turns it into label and name rows, and
// prints them as plain lines or as JSON.
class ListCommand final : public CliCommand
{
public:
    ListCommand(ItemKind kind, bool json)
        : _kind(kind)
        , _json(json)
    { }

    QStringList words() const override
    {
        // The kind is mapped back to the word parseList accepts.
        return QStringList {u"list"_s,
                            _kind == ItemKind::preset      ? u"presets"_s
                                : _kind == ItemKind::clone ? u"clones"_s
                                                           : u"irs"_s}
        + (_json ? QStringList {u"--json"_s} : QStringList());
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        // Only the list of the requested kind is fetched.
        QCoro::Task<bool> fetching = session->fetchList(_kind);
        if (!co_await fetching)
            co_return CliSession::deviceFailure;
        const DeviceDataProvider &data = session->data();
        // Label, name (empty for an empty slot) and whether the slot is empty.
        struct Row
        {
            QString label;
            QString name;
            bool empty = false;
        };
        QList<Row> rows;
        switch (_kind) {
        case ItemKind::preset:
            // Presets are labelled through ExInt::getPresetPrefix with their position in the list,
            // and are never marked empty.
            for (int p = 0; p < data.presetList().size(); ++p)
                rows.append({ExInt::getPresetPrefix(p), data.presetList()[p].name});
            break;
        case ItemKind::clone:
            // Clone labels come from each clone's own index, not from its place in the list; an
            // empty clone shows no name.
            for (const SoundClone &clone : std::as_const(data.soundCloneList()))
                rows.append({slotLabel(clone.index), clone.isEmpty ? QString() : clone.scName,
                             clone.isEmpty});
            break;
        case ItemKind::ir:
            // IR labels come from the list position, so the first entry gets the label numbered 1.
            for (int slot = 0; slot < data.irList().size(); ++slot) {
                const bool empty = data.irList()[slot].isEmpty;
                rows.append(
                    {slotLabel(slot), empty ? QString() : data.irList()[slot].irName, empty});
            }
            break;
        }
        if (_json) {
            QJsonArray items;
            for (const Row &row : std::as_const(rows)) {
                QJsonObject item {{u"label"_s, row.label}, {u"name"_s, row.name}};
                // The empty key is written only for clones and IRs, since preset rows always have
                // it false.
                if (_kind != ItemKind::preset)
                    item.insert(u"empty"_s, row.empty);
                items.append(item);
            }
            // The rows are wrapped in an object under items, not printed as a bare array.
            session->printJson(QJsonObject {{u"items"_s, items}});
            co_return CliSession::done;
        }
        QTextStream &out = session->out();
        for (const Row &row : std::as_const(rows))
            out << row.label << u' ' << (row.empty ? u"(empty)"_s : row.name) << Qt::endl;
        co_return CliSession::done;
    }

private:
    // Turns a zero-based slot into a label: slot 0 gives the label numbered 1.
    QString slotLabel(int slot) const { return CliItemLabel {_kind, {}, slot + 1}.text(); }

    ItemKind _kind;
    bool _json = false;
};

} // namespace

CliParseResult parseList(const CliVerbWords &words)
{
    // Splits --json from the operands; an unknown option comes back as an error.
    const CliLookWords taken = takeLookWords(words);
    if (!taken.error.isEmpty())
        return CliParseResult::usage(taken.error);
    if (taken.operands.size() != 1)
        return CliParseResult::usage(u"list: say what to list: presets, clones or irs"_s);
    // Matching ignores case, so "Presets" works, while an error echoes the word as typed.
    const QString what = taken.operands.first().toLower();
    ItemKind kind = ItemKind::preset;
    if (what == u"presets"_s)
        kind = ItemKind::preset;
    else if (what == u"clones"_s)
        kind = ItemKind::clone;
    else if (what == u"irs"_s)
        kind = ItemKind::ir;
    else
        return CliParseResult::usage(u"list: unknown list \""_s + taken.operands.first()
                                     + u"\" (presets, clones or irs)"_s);
    // The kind here is always one of the three matched words, since any other word has already
    // returned.
    return CliParseResult::of(std::make_unique<ListCommand>(kind, taken.json));
}
