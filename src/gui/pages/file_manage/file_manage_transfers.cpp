// PENDING: the preset, IR and tone-model workflows are not on main yet; these
// call sites are replaced when they land.
#include "file_manage_actions.h"

#include "utils/debug_log.h"

using namespace Qt::StringLiterals;

namespace FileManageActions {

QCoro::Task<> importPresets(QPointer<QWidget>)
{
    debugErrorLog(u"PENDING importPresets"_s);
    co_return;
}

QCoro::Task<> exportPresets(QList<int>)
{
    debugErrorLog(u"PENDING exportPresets"_s);
    co_return;
}

QCoro::Task<> importClone(int, int)
{
    debugErrorLog(u"PENDING importClone"_s);
    co_return;
}

QCoro::Task<> importIr(int, int)
{
    debugErrorLog(u"PENDING importIr"_s);
    co_return;
}

} // namespace FileManageActions
