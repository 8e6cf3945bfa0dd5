// Renders the window's backup and restore of a simulated "Cinder Deck": the
// menu with its two entries, the backup's progress with Cancel, the list of
// backups, the backup's presets with the changed ones ticked, and the summary
// of a restore with one failure and "Retry failed", and writes PNGs:
//   grab_backup <output folder> [en|zh]
// Run with a fresh BREVANE_SIM_STATE so the device shows its seeded contents.

#include "app_frame.h"
#include "backup/device_backup.h"
#include "grab_support.h"
#include "pages/backup/backup_actions.h"
#include "pages/backup/restore_dialog.h"
#include "pages/file_manage/file_manage_list_widget.h"
#include "pages/file_manage/file_manage_page.h"
#include "pages/home/home_guide_widget.h"
#include "pages/home/home_menu_widget.h"
#include "pages/home/home_page.h"
#include "resource/app_identity.h"
#include "resource/localizations.h"
#include "runtime/durations.h"
#include "sim_control.h"
#include "style/app_style.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_manager.h"
#include "utils/sp_utils.h"
#include "widget/app_ui_host.h"
#include "widget/progress_panel.h"
#include "widget/root_navigator.h"
#include "widget/st_button.h"
#include "widget/st_text.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>

using namespace Qt::StringLiterals;
using Grab::save;
using Grab::settle;
using Grab::waitFor;

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("BREVANE_SIM_DEVICES"))
        qputenv("BREVANE_SIM_DEVICES", "Cinder Deck");
    QApplication app(argc, argv);
    const auto [folder, language] = Grab::start(app, argc, argv);
    // A lost write fails after its acknowledgement wait: short ticks keep it brief.
    Durations::current().waitTick = Durations::ms(20);
    QTemporaryDir backups;
    BackupActions::storeBackupsFolder(backups.path());

    MyApp frame(language);
    frame.resize(950, 740);
    frame.show();
    SimControl sim;
    QLibrary library(DeviceManager::libraryPath());
    if (!library.load() || !sim.resolve(library)) {
        std::fprintf(stderr, "the stand-in's control entries are missing\n");
        return 1;
    }
    if (!waitFor([&] {
            auto *page = qobject_cast<FileManagePage *>(frame.homePage()->currentContent());
            return page && page->list()->rowCount() == 100;
        })) {
        std::fprintf(stderr, "the preset tab did not show the device's presets\n");
        return 1;
    }
    bool ok = true;
    const QString suffix = u"_"_s + language + u".png"_s;

    // The menu, open beside the guide column.
    HomeMenuWidget *menu = frame.homePage()->guide()->menu();
    menu->openMenu();
    settle(150);
    ok &= save(menu->menu(), folder, u"backup_menu"_s + suffix);
    menu->menu()->hide();

    // The backup's progress, as it shows while presets are written.
    {
        auto cancel = std::make_shared<std::atomic_bool>(false);
        ProgressDialog progress(DeviceBackup::cancellable(
            {ZkLocalizations::tr(u"Back Up Device"), ZkLocalizations::tr(u"Writing the backup"),
             0.42, u"42/100"_s},
            cancel));
        ok &= save(&frame, folder, u"backup_progress"_s + suffix);
    }

    // Two backups, then three presets changed on the device.
    for (int i = 0; i < 2; ++i) {
        if (!QCoro::waitFor(BackupActions::backUpDevice())) {
            std::fprintf(stderr, "the backup failed\n");
            return 1;
        }
        settle(1100); // a second apart: two folder names
    }
    sim.renamePresetOnDevice("Cinder Deck", 1, "Renamed One");
    sim.renamePresetOnDevice("Cinder Deck", 3, "Night Swell");
    sim.renamePresetOnDevice("Cinder Deck", 5, "Lead Tone");

    NavigatorRoute *route = RestoreDialog::open(frame.uiHost()->navigator(), backups.path());
    auto *dialog = qobject_cast<RestoreDialog *>(route->content());
    ok &= save(&frame, folder, u"restore_backups"_s + suffix);

    dialog->nextButton()->click();
    if (!waitFor([&] { return dialog->stage() == RestoreDialog::Stage::presets; })) {
        std::fprintf(stderr, "the comparison did not finish\n");
        return 1;
    }
    ok &= save(&frame, folder, u"restore_presets"_s + suffix, 300);

    // The second write is lost on its way: the summary lists it with "Retry
    // failed". Armed once the writes have begun (the presets are read first).
    QTimer arming;
    QObject::connect(&arming, &QTimer::timeout, [&] {
        auto *panel =
            qobject_cast<ProgressPanel *>(frame.uiHost()->navigator()->topRoute()
                                              ? frame.uiHost()->navigator()->topRoute()->content()
                                              : nullptr);
        if (panel && panel->message()->text() == ZkLocalizations::tr(u"Sending presets")) {
            sim.loseRequest(DeviceCommand::presetTransfer, 1);
            arming.stop();
        }
    });
    arming.start(1);
    dialog->restoreButton()->click();
    if (!waitFor([&] { return dialog->stage() == RestoreDialog::Stage::summary; }, 60000)) {
        std::fprintf(stderr, "the restore did not finish\n");
        return 1;
    }
    ok &= save(&frame, folder, u"restore_summary"_s + suffix, 300);
    route->popSelf();
    return ok ? 0 : 1;
}
