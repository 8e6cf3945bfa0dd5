// Renders the history page (one operation expanded) and a success toast that
// offers "Undo", and writes PNGs, so the look can be checked by eye:
//   grab_history <output folder> [en|zh]
#include "grab_support.h"

#include "extension/ex_string.h"
#include "history/history_recorder.h"
#include "history/history_store.h"
#include "pages/file_manage/file_manage_guide_widget.h"
#include "pages/history/history_page.h"
#include "resource/app_identity.h"
#include "resource/localizations.h"
#include "style/app_style.h"
#include "utils/sp_utils.h"
#include "widget/app_ui_host.h"
#include "widget/root_navigator.h"
#include "widget/toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using Grab::save;
using Grab::waitFor;

namespace {

// Builds one entry for the given slot and marks both the before and after names as known. This
// holds even when before is empty, as in the IR import below.
HistoryEntry entry(ItemKind item, int position, const QString &label, const QString &before,
                   const QString &after, const QString &source = {})
{
    HistoryEntry e;
    e.item = item;
    e.position = position;
    e.label = label;
    e.nameBefore = before;
    e.nameAfter = after;
    e.sourceFile = source;
    e.beforeKnown = e.afterKnown = true;
    return e;
}

// Writes one operation with fixed model, port and firmware texts. Its what summary is derived by
// historyWhat from the entries, so it is computed only after they are moved in.
void add(HistoryStore &store, const QDateTime &time, const QString &kind,
         QList<HistoryEntry> entries)
{
    HistoryOperation op;
    op.time = time;
    op.model = u"KTR7"_s;
    op.port = u"Cinder Deck"_s;
    op.firmware = u"V1.2.0"_s;
    op.kind = kind;
    op.entries = std::move(entries);
    op.what = historyWhat(op.entries);
    store.write(op, {});
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setApplicationIdentity();
    PreferenceUtils::init();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots"_s;
    // The optional second argument picks the language, en by default. It also forms the file-name
    // suffix, so zh gives history_zh.png.
    const QString language = argc > 2 ? QString::fromLocal8Bit(argv[2]) : u"en"_s;
    // Texts are loaded before the style is applied and before any widget is built, so every label
    // comes out in the chosen language.
    ZkLocalizations::load(language);
    applyAppStyle(app);
    QDir().mkpath(folder);

    // The history database sits in a temporary folder removed at exit, so the page shows only the
    // operations written below.
    QTemporaryDir dir;
    HistoryRecorder::instance().setPath(dir.filePath(u"history.sqlite"_s));
    {
        HistoryStore store(HistoryRecorder::instance().path());
        // A fixed UTC start, with the later operations 95, 300 and 610 seconds after it, gives the
        // same shown times on every run.
        const QDateTime start(QDate(2026, 12, 17), QTime(14, 2, 11), Qt::UTC);
        add(store, start, u"preset-rename"_s,
            {entry(ItemKind::preset, 2, u"P03"_s, u"My Lead"_s, u"Solo"_s)});
        add(store, start.addSecs(95), u"ir-import"_s,
            {entry(ItemKind::ir, 1, u"IR 02"_s, QString(), u"Room"_s, u"/home/ana/ir/Room.wav"_s)});
        add(store, start.addSecs(300), u"clone-import"_s,
            {entry(ItemKind::clone, 0, u"Clone 01"_s, u"Plexi"_s, u"tiny_linea"_s,
                   u"/home/ana/nam/tiny_linear.nam"_s)});
        // This operation holds three entries. The expanded top item is later expected to have
        // exactly three children.
        add(store, start.addSecs(610), u"preset-import"_s,
            {entry(ItemKind::preset, 4, u"P05"_s, u"Night Swell"_s, u"Lead Tone"_s,
                   u"/home/ana/presets/lead.prst"_s),
             entry(ItemKind::preset, 5, u"P06"_s, u"Glass Pad"_s, u"Crunch 2"_s,
                   u"/home/ana/presets/crunch.prst"_s),
             entry(ItemKind::preset, 6, u"P07"_s, u"Ambient"_s, u"Clean Amp"_s,
                   u"/home/ana/presets/clean.prst"_s)});
    }

    QWidget window;
    window.resize(950, 740);
    auto *row = new QHBoxLayout(&window);
    // Only the guide is placed, aligned to the top with stretch beside it. The history page
    // appears once its guide item is clicked.
    auto *guide = new FileManageGuideWidget({}, &window);
    row->addWidget(guide, 0, Qt::AlignTop);
    row->addStretch(1);
    AppUiHost *host = AppUiHost::install(&window);
    window.show();
    bool ok = true;
    const QString suffix = u"_"_s + language + u".png"_s;

    // Clicking the guide button named historyGuideItem opens the history page, which is then found
    // by its object name.
    guide->findChild<QAbstractButton *>(u"historyGuideItem"_s)->click();
    HistoryPage *page = window.findChild<HistoryPage *>(u"historyPage"_s);
    // If no page is found, ok becomes false and the expand step is skipped, but the picture is
    // still saved.
    ok &= page && waitFor([page] { return page->isLoaded(); });
    if (page) {
        QTreeWidgetItem *top = page->list()->topLevelItem(0);
        top->setExpanded(true);
        // The children may arrive after expanding, so this waits until all three are present, up
        // to the 20-second default.
        ok &= waitFor([top] { return top->childCount() == 3; });
    }
    ok &= save(&window, folder, u"history"_s + suffix);

    // Pops the history page so the toast is shown over the guide alone.
    host->navigator()->pop();
    ExString::showSuccessToast(ZkLocalizations::tr(u"Import success"));
    // Adds an Undo action with an empty handler to the toast just shown, only so the button
    // appears in the picture.
    host->toasts()->offerAction(ZkLocalizations::tr(u"Undo"), [] {});
    // The longer 1200 ms settle gives the toast time to come into view before the grab.
    ok &= save(&window, folder, u"toast_undo"_s + suffix, 1200);
    return ok ? 0 : 1;
}
