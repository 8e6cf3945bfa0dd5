// The verb table: a new verb is one file in verbs/ (its command, parse step and
// run step) and one row here, with its parse step declared above the table.
#include "cli_verbs.h"

// The parse steps, each in verbs/<verb>.cpp beside its command.
CliParseResult parseHelp(const CliVerbWords &words);
// Each parse step must have exactly the signature of CliVerb::parse, as the table stores a plain
// function pointer; a step declared otherwise would not convert in its row.
CliParseResult parseStatus(const CliVerbWords &words);
CliParseResult parseList(const CliVerbWords &words);
CliParseResult parseRename(const CliVerbWords &words);
// delete, reset and firmware are the three rows with readsOptions false, so under the rule on
// CliVerb::readsOptions their words starting with "-" before "--" are refused before these steps
// see them.
CliParseResult parseDelete(const CliVerbWords &words);
CliParseResult parseReset(const CliVerbWords &words);
CliParseResult parseExport(const CliVerbWords &words);
CliParseResult parseImport(const CliVerbWords &words);
// Its row is named "import-ir"; the hyphenated name in the table, not the function's name, is the
// word the user types.
CliParseResult parseImportIr(const CliVerbWords &words);
CliParseResult parseImportClone(const CliVerbWords &words);
CliParseResult parseFirmware(const CliVerbWords &words);
CliParseResult parseBackup(const CliVerbWords &words);
// backups is a separate verb from backup, with its own row; the two differ by the trailing "s", so
// both strings must stay distinct in the table.
CliParseResult parseBackups(const CliVerbWords &words);
CliParseResult parseRestore(const CliVerbWords &words);
CliParseResult parseHistory(const CliVerbWords &words);
CliParseResult parseUndo(const CliVerbWords &words);
CliParseResult parseShow(const CliVerbWords &words);
CliParseResult parseDiff(const CliVerbWords &words);
// Reached by the verb "inspect-ir", as parseNamLook is by "inspect-nam": these function names do
// not follow their verbs.
CliParseResult parseIrLook(const CliVerbWords &words);
CliParseResult parseNamLook(const CliVerbWords &words);

namespace {

// clang-format off
constexpr CliVerb verbTable[] = {
    {u"help", parseHelp, true, {}},
    {u"status", parseStatus, true,
     u"  status [--json]         model, port name, firmware version, and whether file\n"
     u"                          management is offered\n"},
    {u"list", parseList, true,
     u"  list presets [--json]   one line per preset: label and name (\"P01 Clean\")\n"
     u"  list clones [--json]    one line per clone slot: \"clone:01 name\", or\n"
     u"                          \"clone:01 (empty)\"\n"
     u"  list irs [--json]       one line per user-IR slot, like clones (\"ir:01 ...\");\n"
     u"                          --json: one object, {\"items\": [{\"label\", \"name\"\n"
     u"                          and for slots \"empty\"}]}\n"},
    {u"rename", parseRename, true,
     u"  rename LABEL NAME [--force]\n"
     u"                          rename a preset, clone or IR; quote a NAME with spaces;\n"
     u"                          prints the name the device keeps (10 bytes of a preset\n"
     u"                          name, 16 of a slot's). A factory preset (F01...) is\n"
     u"                          renamed only with --force: Reset of its user preset\n"
     u"                          returns to it\n"},
    {u"delete", parseDelete, false,
     u"  delete SLOT             empty a clone or IR slot\n"},
    {u"reset", parseReset, false,
     u"  reset LABEL [LABEL...]  return presets to their factory content\n"},
    {u"export", parseExport, true,
     u"  export LABEL... --to DIR\n"
     u"                          write each preset to DIR as LABEL-name.prst (never\n"
     u"                          replacing a file: \"(1)\", \"(2)\"... are added); prints\n"
     u"                          each file written, then the outcome\n"
     u"  export --all --to DIR   the same for every preset\n"},
    {u"import", parseImport, true,
     u"  import FILE... --to LABEL...\n"
     u"                          put .prst files into the presets named, one label\n"
     u"                          per file: the files, sorted by path, go to the\n"
     u"                          labels in ascending order; prints the outcome.\n"
     u"                          A file whose name starts with \"-\" goes after --:\n"
     u"                          import -- -x.prst --to P05 (after --, the first\n"
     u"                          --to still ends the files; a file named \"--to\" is\n"
     u"                          ./--to)\n"
     u"                          Importing into a factory preset needs --force\n"
     u"  --skip-ir, --skip-clone with export or import: leave out presets that use a\n"
     u"                          user IR or a sound clone (by default they go without\n"
     u"                          those files, with a warning)\n"},
    {u"import-ir", parseImportIr, true,
     u"  import-ir SLOT FILE [--force]\n"
     u"                          fill an IR slot (ir:01 .. ir:05) from a WAV file; the slot\n"
     u"                          is named after the file (at most 10 characters)\n"},
    {u"import-clone", parseImportClone, true,
     u"  import-clone SLOT FILE [--force]\n"
     u"                          convert a tone model (.nam) and store it in a clone\n"
     u"                          slot, named after the file (its first 10 characters).\n"
     u"                          Both refuse to replace a used slot, saying whether undo\n"
     u"                          could bring its content back (only when this program\n"
     u"                          put it there), unless --force\n"},
    {u"firmware", parseFirmware, false,
     u"  firmware FILE.bin       update the firmware: the device restarts into its\n"
     u"                          updater, is offered the file's version and, unless it\n"
     u"                          refuses, takes the file (progress on stderr); prints\n"
     u"                          the version the device runs afterwards. A device found\n"
     u"                          in its updater takes the file directly.\n"},
    {u"backup", parseBackup, true,
     u"  backup [--to DIR]       back up every preset (as export writes them) and the\n"
     u"                          IR and clone slot names into a new folder under DIR\n"
     u"                          (by default the backups folder of the user's data);\n"
     u"                          prints the folder (progress on stderr)\n"},
    {u"backups", parseBackups, true,
     u"  backups [--in DIR]      the backups found, newest first: folder, model,\n"
     u"                          created, presets (tab-separated; no device needed)\n"},
    {u"restore", parseRestore, true,
     u"  restore BACKUP [--only LABEL...] [--dry-run]\n"
     u"                          put a backup (its folder or backup.json) back: it is\n"
     u"                          checked first, then only the presets whose content\n"
     u"                          differs are sent, then the IR and clone slots that\n"
     u"                          differ and whose source file the backup holds (a clone's\n"
     u"                          tone model is converted again; --only takes ir:02 and\n"
     u"                          clone:01 too); --dry-run lists them (label, name on the device,\n"
     u"                          name in the backup) and sends nothing. Prints restored,\n"
     u"                          unchanged and failed labels and the slot names that\n"
     u"                          differ but cannot be restored. One undo takes it back\n"},
    {u"history", parseHistory, true,
     u"  history [--limit N] [--json]\n"
     u"                          the changes made to devices, newest first: id, time,\n"
     u"                          model, kind, what (tab-separated; no device needed); an\n"
     u"                          operation stopped part way says so before its what\n"},
    {u"undo", parseUndo, true,
     u"  undo [ID] [--force]     put back what an operation of the history changed\n"
     u"                          (by default the newest on the connected model); it is\n"
     u"                          refused when the device changed since, or when a slot\n"
     u"                          would have to be emptied because its earlier content\n"
     u"                          is unknown, or when a later change could not be\n"
     u"                          recorded, unless --force. An undo can be undone\n"},
    {u"show", parseShow, true,
     u"  show LABEL|FILE.prst [--json]\n"
     u"                          a preset's signal chain, one line per slot: on/off,\n"
     u"                          category, module and its parameters (name=value unit);\n"
     u"                          a .prst file needs no device (./P03 names a file)\n"},
    {u"diff", parseDiff, true,
     u"  diff A B [--json]       what differs between two presets (labels or .prst\n"
     u"                          files): modules, on/off, parameter values, one line\n"
     u"                          each; exits 0 when the same, 1 when they differ, 2 on\n"
     u"                          trouble\n"},
    {u"inspect-ir", parseIrLook, true,
     u"  inspect-ir FILE.wav [--json] [--plot FILE.png]\n"
     u"                          an IR file's format, whether its import normalises it\n"
     u"                          and why, its peak level and magnitude response; --plot\n"
     u"                          writes the window's picture of it (no device needed)\n"},
    {u"inspect-nam", parseNamLook, true,
     u"  inspect-nam FILE.nam [--json]\n"
     u"                          a tone model's architecture, version, sample rate,\n"
     u"                          weight count and the gear it captured (no device needed)\n"},
};
// clang-format on

} // namespace

// Returns a view over the static table, so the span stays valid for the whole program. Its order
// is the row order, which is the order --help lists the verbs in. Of the twenty rows, only help
// has empty help text, so it adds no lines under "Commands:".
std::span<const CliVerb> cliVerbs()
{
    // The array converts to a span over all its rows, so a new row is counted with no other edit
    // here.
    return verbTable;
}
