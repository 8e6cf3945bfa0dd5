#pragma once

// The kinds of item a device stores, as every layer names them: the history's
// entries, the command line's labels, the backup's slots. The file manage
// screen's tabs keep an enum of their own (FileManageEnum), one tab per kind.
enum class ItemKind { preset, ir, clone };
