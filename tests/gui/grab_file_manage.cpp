// Renders the file manage page of a simulated "Cinder Deck" (each tab with
// items selected), the import select dialog and the import progress dialog,
// and writes PNGs, so the look can be checked by eye:
//   grab_file_manage <output folder> [en|zh]
// Run with a fresh BREVANE_SIM_STATE so the device shows its seeded contents.

#include "grab_support.h"
#include "app_frame.h"
#include "pages/file_manage/file_manage_guide_widget.h"
#include "pages/file_manage/file_manage_list_widget.h"
#include "pages/file_manage/file_manage_page.h"
#include "pages/home/file_guide_item.h"
#include "pages/home/home_page.h"
#include "pages/import_select_dialog/import_progress_dialog.h"
#include "pages/import_select_dialog/import_select_dialog.h"
#include "provider/device_data_provider.h"
#include "resource/app_identity.h"
#include "resource/localizations.h"
#include "style/app_style.h"
#include "utils/sp_utils.h"
#include "widget/app_ui_host.h"
#include "widget/root_navigator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;
using Grab::save;
using Grab::settle;
using Grab::waitFor;

namespace {

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("BREVANE_SIM_DEVICES"))
        qputenv("BREVANE_SIM_DEVICES", "Cinder Deck");
    QApplication app(argc, argv);
    const auto [folder, language] = Grab::start(app, argc, argv);

    MyApp frame(language);
    frame.resize(950, 740);
    frame.show();

    FileManagePage *page = nullptr;
    if (!waitFor([&] {
            page = qobject_cast<FileManagePage *>(frame.homePage()->currentContent());
            return page && page->list()->rowCount() == 100;
        })) {
        std::fprintf(stderr, "the preset tab did not show the device's presets\n");
        return 1;
    }
    DeviceDataProvider *data = frame.deviceDataProvider();
    bool ok = true;
    const QString suffix = u"_"_s + language + u".png"_s;

    // Presets: three selected, one by one and as a range.
    data->onCheck(FileManageEnum::presetManage, true, 1, false, -1);
    data->onCheck(FileManageEnum::presetManage, true, 3, true, 1);
    ok &= save(&frame, folder, u"file_manage_presets"_s + suffix);

    // Clones and IRs: one slot each.
    const QList<std::pair<FileManageEnum, int>> slotTabs {{FileManageEnum::soundCloneManage, 2},
                                                          {FileManageEnum::irManage, 0}};
    for (const auto &[tab, position] : slotTabs) {
        page->guide()->items().at(FileManageRules::tabs().indexOf(tab))->click();
        if (!waitFor([&] { return page->list()->rowCount() == 5; })) {
            std::fprintf(stderr, "a slot tab did not fill\n");
            return 1;
        }
        settle(200);
        data->onCheck(tab, true, position, false, -1);
        ok &=
            save(&frame, folder,
                 (tab == FileManageEnum::irManage ? u"file_manage_irs"_s : u"file_manage_clones"_s)
                     + suffix);
    }

    // The import select dialog: three files, location 10 ticked, then "Auto Select".
    page->guide()->items().at(0)->click();
    waitFor([&] { return page->list()->rowCount() == 100; });
    NavigatorRoute *route =
        ImportSelectDialog::open(frame.uiHost()->navigator(), FileManageEnum::presetManage,
                                 {u"/tmp/a.prst"_s, u"/tmp/b.prst"_s, u"/tmp/c.prst"_s}, data);
    auto *dialog = qobject_cast<ImportSelectDialog *>(route->content());
    dialog->onItemCheck(1, true);
    ok &= save(&frame, folder, u"import_select"_s + suffix);
    dialog->onTapAutoSelect(true);
    ok &= save(&frame, folder, u"import_select_auto"_s + suffix);

    // The import progress dialog over it, one of three presets acknowledged.
    {
        ProgressDialog progress(ImportProgressDialog::info(1, 3));
        ok &= save(&frame, folder, u"import_progress"_s + suffix);
    }
    route->popSelf();
    return ok ? 0 : 1;
}
