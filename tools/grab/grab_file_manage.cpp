// Renders the file manage page of a simulated "Cinder Deck" (each tab with
// items selected), the import select dialog and the import progress dialog,
// then the page's aids (a hovered row beside selected ones with the status line,
// the search, the context menu, a file dragged over a slot, the list of what
// failed with "Retry failed"), and writes PNGs, so the look can be checked by
// eye:
//   grab_file_manage <output folder> [en|zh]
// At a scale factor above 1 (QT_SCALE_FACTOR=2) only the page's aids are
// written, named "..._2x_<language>.png".
// Run with a fresh BREVANE_SIM_STATE so the device shows its seeded contents.

#include "app_frame.h"
#include "grab_support.h"
#include "pages/file_manage/file_manage_guide_widget.h"
#include "pages/file_manage/file_manage_list_item_widget.h"
#include "pages/file_manage/file_manage_list_widget.h"
#include "pages/file_manage/file_manage_page.h"
#include "pages/file_manage/file_manage_transfers.h"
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
#include "widget/failure_list_dialog.h"
#include "widget/root_navigator.h"

#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;
using Grab::save;
using Grab::settle;
using Grab::waitFor;

namespace {

// The window with its open menu drawn where it stands: a menu is a window of its own.
// The frame with a picture of its own (a menu, what a drag carries) drawn over
// it at a point of the frame.
bool saveWithPicture(QWidget *frame, const QPixmap &over, QPoint at, const QString &folder,
                     const QString &name)
{
    settle(120);
    QPixmap picture = frame->grab();
    {
        QPainter painter(&picture);
        painter.drawPixmap(at, over);
    }
    const QString path = QDir(folder).filePath(name);
    const bool ok = picture.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

bool saveWithMenu(QWidget *frame, QMenu *menu, const QString &folder, const QString &name)
{
    return saveWithPicture(frame, menu->grab(), frame->mapFromGlobal(menu->pos()), folder, name);
}

// Sends a drag of the files over the point of the list's viewport, without a drop.
void dragOver(FileManageListWidget *list, const QStringList &paths, QPoint at)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &move);
    delete mime;
}

void leaveDrag(FileManageListWidget *list)
{
    QDragLeaveEvent leave;
    QApplication::sendEvent(list->viewport(), &leave);
}

void clickTab(FileManagePage *page, FileManageEnum tab, int rows)
{
    page->guide()->items().at(FileManageRules::tabs().indexOf(tab))->click();
    waitFor([&] { return page->list()->rowCount() == rows; });
    settle(200);
}

// The page's aids, named "<name><scale>_<language>.png".
bool grabAids(MyApp &frame, FileManagePage *page, DeviceDataProvider *data, const QString &folder,
              const QString &scale, const QString &language)
{
    bool ok = true;
    const auto name = [&](const QString &base) -> QString {
        return base + scale + u'_' + language + u".png"_s;
    };
    clickTab(page, FileManageEnum::presetManage, 100);
    FileManageListWidget *list = page->list();

    // Three presets selected, the pointer over a fourth, the keyboard on the third.
    list->setFocus();
    data->onCheck(FileManageEnum::presetManage, true, 1, false, -1);
    data->onCheck(FileManageEnum::presetManage, true, 2, false, -1);
    data->onCheck(FileManageEnum::presetManage, true, 5, false, -1);
    list->setCurrentPosition(5);
    list->row(3)->setHovered(true);
    ok &= save(&frame, folder, name(u"file_manage_hover_selection"_s));
    list->row(3)->setHovered(false);

    // The search: two of the three selected rows hidden, and the status says so.
    page->searchField()->setText(u"my c"_s);
    ok &= save(&frame, folder, name(u"file_manage_search"_s));
    page->searchField()->clear();

    // The context menu of a selected row.
    FileManageListItemWidget *row = list->row(2);
    const QPoint under = row->mapToGlobal(row->barRect().center());
    Q_EMIT list->contextMenuRequested(2, under);
    if (QMenu *menu = page->contextMenu()) {
        // The offscreen screen is smaller than the window at 2x: the menu goes
        // back where a desktop would leave it.
        menu->move(under);
        ok &= saveWithMenu(&frame, menu, folder, name(u"file_manage_context_menu"_s));
        menu->close();
    } else {
        ok = false;
    }
    data->clearSelectList();
    list->rebuild();

    // A WAV dragged over an IR slot; files that belong on the list as a whole.
    QTemporaryDir files;
    clickTab(page, FileManageEnum::irManage, 5);
    FileManageListItemWidget *slot = list->row(3);
    dragOver(list, {files.filePath(u"Cab Room.wav"_s)},
             slot->mapTo(list->viewport(), slot->barRect().center()));
    ok &= save(&frame, folder, name(u"file_manage_drag_over_row"_s));
    leaveDrag(list);
    clickTab(page, FileManageEnum::presetManage, 100);
    dragOver(list, {files.filePath(u"a.prst"_s), files.filePath(u"b.prst"_s)}, QPoint(40, 60));
    ok &= save(&frame, folder, name(u"file_manage_drag_over_list"_s));
    leaveDrag(list);

    // Presets known to use a user IR, a sound clone or both; two of them on
    // their way out to a folder, the drag's picture under the pointer.
    data->notePresetUses({0, 2, 7}, {{true, false}, {false, true}, {true, true}});
    data->onCheck(FileManageEnum::presetManage, true, 0, false, -1);
    data->onCheck(FileManageEnum::presetManage, true, 2, false, -1);
    FileManageListItemWidget *pressed = list->row(2);
    const QPoint pointer = pressed->mapTo(&frame, pressed->barRect().center()) + QPoint(120, 70);
    ok &= saveWithPicture(&frame,
                          FileManageActions::dragPicture(ZkLocalizations::tr(u"%1 presets").arg(2),
                                                         frame.devicePixelRatioF()),
                          pointer, folder, name(u"file_manage_uses_and_drag_out"_s));
    data->clearSelectList();
    list->rebuild();

    // What an export could not do, with "Retry failed".
    const QString reason = ZkLocalizations::tr(u"The device did not send the preset in time");
    NavigatorRoute *failures = FailureListDialog::show(
        frame.uiHost()->navigator(), ZkLocalizations::tr(u"Export Preset"),
        ZkLocalizations::tr(u"%1; %2").arg(ZkLocalizations::tr(u"Exported %1 presets").arg(3),
                                           ZkLocalizations::tr(u"%1 could not be exported").arg(2)),
        {{u"P04 "_s + data->presetList().value(3).name, reason},
         {u"P09 "_s + data->presetList().value(8).name, reason}},
        [] {});
    ok &= save(&frame, folder, name(u"retry_failed"_s), 200);
    failures->popSelf();
    return ok;
}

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
    settle(300);
    if (frame.devicePixelRatioF() > 1.0)
        return grabAids(frame, page, data, folder, u"_2x"_s, language) ? 0 : 1;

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
    settle(200);
    ok &= grabAids(frame, page, data, folder, QString(), language);
    return ok ? 0 : 1;
}
