// Renders each overlay and the styled controls over a stand-in page and writes
// PNGs, so the look can be checked by eye: grab_overlays <output folder>.

#include "extension/ex_string.h"
#include "grab_support.h"
#include "runtime/durations.h"
#include "style/app_style.h"
#include "ui_boundary/ui_facade.h"
#include "widget/app_ui_host.h"
#include "widget/input_dialog.h"
#include "widget/loading.h"
#include "widget/root_navigator.h"
#include "widget/st_button.h"
#include "widget/st_check_box_list_tile.h"
#include "widget/st_dropdown_button.h"
#include "widget/st_text.h"
#include "widget/toast.h"
#include "widget/zk_progress_widget.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cstdio>

using namespace Qt::StringLiterals;
using Grab::save;
using Grab::settle;

namespace {

// A page behind the overlays, so that the dimming shows.
QWidget *makePage()
{
    auto *window = new QWidget;
    window->setWindowTitle(u"Brevane Manager"_s);
    window->setAutoFillBackground(true);
    window->resize(950, 740);
    auto *layout = new QHBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // A 220-pixel column on the panel colour stands in for the guide. The content beside it takes
    // the rest of the width through stretch factor 1.
    auto *guide = new QWidget(window);
    guide->setFixedWidth(220);
    guide->setAutoFillBackground(true);
    QPalette p = guide->palette();
    p.setColor(QPalette::Window, AppStyle::panel());
    guide->setPalette(p);
    auto *guideLayout = new QVBoxLayout(guide);
    guideLayout->setContentsMargins(24, 40, 24, 24);
    // The first guide label uses the accent colour, so one entry reads as the selected one.
    guideLayout->addWidget(
        new StText(u"File Manage"_s, StTextStyle::base15(), {{}, {}, AppStyle::accent()}));
    guideLayout->addSpacing(16);
    guideLayout->addWidget(new StText(u"Firmware Upgrade"_s));
    guideLayout->addStretch();
    layout->addWidget(guide);

    auto *content = new QWidget(window);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(40, 40, 40, 40);
    contentLayout->setSpacing(12);
    contentLayout->addWidget(new StText(u"Preset Manage"_s, StTextStyle::base18()));
    // Four list rows; only the row starting with P02 is created checked.
    for (const QString &row : {u"P01  Clean Lead"_s, u"P02  Crunch Rhythm"_s,
                               u"P03  Ambient Swell"_s, u"P04  Fuzz Wall"_s}) {
        contentLayout->addWidget(
            new StCheckBoxListTile(row, row.startsWith(u"P02"_s), true, QString()));
    }
    // The three buttons sit at the left with a stretch after them, below the rows.
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new StButton(u"Rename"_s));
    buttons->addWidget(new StButton(u"Export"_s));
    buttons->addWidget(new StButton(u"Import"_s));
    buttons->addStretch();
    contentLayout->addLayout(buttons);
    contentLayout->addStretch();
    layout->addWidget(content, 1);
    return window;
}

// Shows the toast, then pauses its slide animation and jumps it to its last frame. The grab then
// finds the toast fully in place rather than part way through sliding.
void showToastAtTop(AppUiHost *host, const QString &message, ToastMessageType type)
{
    host->showToast(message, type);
    // Hold the slide at its highest point.
    QVariantAnimation *controller = host->toasts()->currentToast()->controller();
    controller->pause();
    controller->setCurrentTime(controller->duration());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyAppStyle(app);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots"_s;
    QDir().mkpath(folder);
    // Toasts last ten minutes here, so none goes away between being shown and being saved.
    Durations::current().toast = std::chrono::minutes(10);
    bool ok = true;

    QWidget *window = makePage();
    AppUiHost *host = AppUiHost::install(window);
    window->show();
    // 100 ms lets the page lay out and paint before the first overlay.
    settle(100);

    showToastAtTop(host, u"Delete success"_s, ToastMessageType::success);
    ok &= save(window, folder, u"toast_success.png"_s);
    // The warning is one sentence repeated ten times, to show how a long message wraps.
    showToastAtTop(host, u"The firmware file is not compatible with your device. "_s.repeated(10),
                   ToastMessageType::warning);
    ok &= save(window, folder, u"toast_warning_long.png"_s);
    // Deleting the current toast clears it away before the dialog pictures.
    delete host->toasts()->currentToast();

    // The returned handle is kept in prompt while the dialog is grabbed; pop then removes the
    // dialog.
    auto prompt = DialogHelper::promptDialog(
        u"Delete"_s, u"Are you sure you want to delete the selected IR?"_s, {}, {});
    ok &= save(window, folder, u"prompt_dialog.png"_s);
    host->navigator()->pop();

    // The field starts with Clean Lead, and 10 is passed as the last argument.
    auto input = DialogHelper::inputDialog(u"Rename"_s, u"Clean Lead"_s, {}, {}, 10);
    ok &= save(window, folder, u"input_dialog.png"_s);
    auto *dialog = qobject_cast<InputDialog *>(host->navigator()->topRoute()->content());
    // Clearing the field and pressing OK gives the state saved as the error picture.
    dialog->field()->clear();
    dialog->okButton()->click();
    ok &= save(window, folder, u"input_dialog_error.png"_s);
    host->navigator()->pop();

    {
        // The overlay lives only inside this block, so it is gone before the loading dialog is
        // pushed. The 300 ms settle lets it appear first.
        const BusyOverlay overlay = LoadingUtils::showLoading();
        settle(300);
        ok &= save(window, folder, u"busy_overlay.png"_s);
    }

    // The loading dialog cannot be closed by tapping outside it or going back. It is 180 pixels
    // narrower than the window and 300 pixels high.
    RouteOptions loadingOptions;
    loadingOptions.barrierDismissible = false;
    loadingOptions.allowBack = false;
    host->navigator()->push(new LoadingDialog(window->width() - 180, 300), loadingOptions);
    // 500 ms lets the loading animation run for a while before the grab.
    settle(500);
    ok &= save(window, folder, u"loading_dialog.png"_s);
    host->navigator()->pop();

    // A toast over a dialog: the toast layer stays on top.
    auto over = DialogHelper::promptDialog(u"Reset"_s, u"Reset the preset to its factory state?"_s,
                                           {}, {}, false);
    // Shown after the dialog is pushed, so the picture has the toast above the dialog.
    showToastAtTop(host, u"Reset fail"_s, ToastMessageType::warning);
    ok &= save(window, folder, u"toast_over_dialog.png"_s);
    host->navigator()->pop();
    // The dialog is popped first, then the toast is deleted, leaving the page bare.
    delete host->toasts()->currentToast();

    // The styled controls on their own.
    QWidget controls;
    // A second top-level window of 620 by 560 pixels, separate from the page, holds the controls.
    controls.setAutoFillBackground(true);
    controls.resize(620, 560);
    auto *column = new QVBoxLayout(&controls);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(14);
    column->addWidget(new StText(u"Page title, Source 18"_s, StTextStyle::base18()));
    column->addWidget(new StText(u"Most texts, Source 15 regular"_s));
    column->addWidget(new StText(u"Toast and dialog content, Source 13 light. 中文 文本"_s,
                                 StTextStyle::base13Light()));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(new StButton(u"Update Now"_s));
    // The outlined button gets a fixed 120 by 40 size, while the first button keeps its own size.
    auto *outlined = new StButton(u"Cancel"_s, StButton::Look::outlined);
    outlined->setFixedSize(120, 40);
    buttonRow->addWidget(outlined);
    buttonRow->addStretch();
    column->addLayout(buttonRow);
    column->addWidget(new StCheckBoxListTile(u"Auto Select"_s, true, true, QString()));
    // A tile created unchecked and with the last flag false, carrying the given extra text.
    column->addWidget(
        new StCheckBoxListTile(u"F01 (location)"_s, false, false, u"Storage Locations are Full"_s));
    auto *dropdown = new StDropdownButton;
    dropdown->setEntries(
        {{u"ktr3"_s, u"Ember Scout"_s}, {u"ktr7"_s, u"Cinder Deck"_s}, {u"kcb4"_s, u"TONEKILN"_s}});
    // The value selects the second entry, so its label is the one shown in the closed button.
    dropdown->setCurrentValue(u"ktr7"_s);
    dropdown->setFixedWidth(220);
    column->addWidget(dropdown);
    auto *progress = new ZkProgressWidget(345, 12.9, u" / 345"_s);
    column->addWidget(progress, 0, Qt::AlignHCenter);
    auto *readOnly = new ZkProgressWidget(100, 64, u" / 100"_s);
    // The second progress widget has pointer input blocked.
    readOnly->setPointerBlocked(true);
    column->addWidget(readOnly, 0, Qt::AlignHCenter);
    column->addStretch();
    controls.show();
    settle(100);
    ok &= save(&controls, folder, u"controls.png"_s);

    // The open dropdown is a popup window of its own: paint it over the grab.
    dropdown->openMenu();
    settle(100);
    // The painter lives only inside the if block, so it has finished drawing before composed is
    // saved. If the dropdown has no menu, the plain grab is written.
    QPixmap composed = controls.grab();
    if (QWidget *menu = dropdown->menu()) {
        QPainter painter(&composed);
        painter.drawPixmap(controls.mapFromGlobal(menu->pos()), menu->grab());
    }
    // This picture is saved directly rather than through save, so it prints its own line and gets
    // no extra settle.
    const QString openPath = QDir(folder).filePath(u"dropdown_open.png"_s);
    ok &= composed.save(openPath);
    std::printf("wrote %s\n", qPrintable(openPath));
    dropdown->closeMenu();

    // Only the page window is deleted here; controls lives on the stack and goes when main
    // returns.
    delete window;
    return ok ? 0 : 1;
}
