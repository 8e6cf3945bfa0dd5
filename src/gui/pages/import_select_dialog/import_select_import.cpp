// PENDING: the preset import and the progress dialog are not on main yet.
#include "import_select_dialog.h"

#include "utils/debug_log.h"

using namespace Qt::StringLiterals;

QCoro::Task<> ImportSelectDialog::runImport(QStringList, QList<int>)
{
    debugErrorLog(u"PENDING runImport"_s);
    co_return;
}
