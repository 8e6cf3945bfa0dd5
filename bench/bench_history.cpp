// The history of changes: what recording an entry costs the UI thread, and
// opening the history page with 2,000 operations (time to the last row and the
// longest stall of the event loop meanwhile).
//   bench_history [operations]
#include "bench_support.h"

#include "history/history_recorder.h"
#include "history/history_store.h"
#include "pages/history/history_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// A preset import of one preset: a payload of a typical size before and after.
HistoryOperation presetOperation(int i)
{
    HistoryOperation op;
    op.time = QDateTime::currentDateTimeUtc();
    op.model = u"KTR7"_s;
    op.port = u"Cinder Deck"_s;
    op.firmware = u"V1.2.0"_s;
    op.kind = u"preset-import"_s;
    HistoryEntry entry;
    entry.position = i % 50;
    entry.label = u"P"_s + QString::number(i % 50 + 1);
    entry.nameBefore = u"Night Swell"_s;
    entry.nameAfter = u"Lead Tone"_s;
    entry.before = QByteArray(1800, char(i));
    entry.after = QByteArray(1800, char(i + 1));
    entry.beforeKnown = entry.afterKnown = true;
    entry.sourceFile = u"/home/user/presets/lead.prst"_s;
    op.entries << entry;
    op.what = historyWhat(op.entries);
    return op;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int operations = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.sqlite"_s);
    HistoryRecorder &recorder = HistoryRecorder::instance();
    recorder.setPath(path);

    // 1. Recording: the UI thread's share (copying the operation and queueing the
    // write) and the worker's (the write), per entry.
    constexpr int recorded = 300;
    double uiMs = 0;
    double worstUiMs = 0;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < recorded; ++i) {
        const double before = BenchSupport::threadCpuMs();
        recorder.record(presetOperation(i));
        const double spent = BenchSupport::threadCpuMs() - before;
        uiMs += spent;
        worstUiMs = std::max(worstUiMs, spent);
    }
    recorder.waitForWrites(600000);
    const double writeMs = double(wall.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    std::printf("record: UI thread %.3f ms per entry (worst %.3f ms); worker %.2f ms per write "
                "(%d writes)\n",
                uiMs / recorded, worstUiMs, writeMs / recorded, recorded);

    // 2. A history of `operations` operations, then the page opened on it.
    {
        HistoryStore store(path);
        for (int i = recorded; i < operations; ++i)
            store.write(presetOperation(i), {});
    }
    qint64 longestGapNs = 0;
    QElapsedTimer gap;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, gap.nsecsElapsed());
        gap.restart();
    });
    QWidget window;
    window.resize(950, 740);
    window.show();
    BenchSupport::runUntil([] { return false; }, 100);

    // Once before, as the window has drawn its texts before anyone opens the page.
    {
        auto *first = new HistoryPage(&window);
        first->show();
        BenchSupport::runUntil([first] { return first->isLoaded(); }, 60000);
        delete first;
    }
    gap.start();
    ticker.start();
    QElapsedTimer opening;
    opening.start();
    auto *page = new HistoryPage(&window);
    page->resize(820, 600);
    page->show();
    const double constructMs = double(opening.nsecsElapsed()) / 1e6;
    const bool loaded = BenchSupport::runUntil([page] { return page->isLoaded(); }, 60000);
    const double openMs = double(opening.nsecsElapsed()) / 1e6;
    BenchSupport::runUntil([] { return false; }, 50);
    ticker.stop();
    std::printf("open: %d operations listed in %.1f ms (%s; the page made in %.1f ms); longest "
                "event-loop stall %.1f ms\n",
                page->list()->topLevelItemCount(), openMs, loaded ? "loaded" : "NOT loaded",
                constructMs, double(longestGapNs) / 1e6);
    return loaded ? 0 : 1;
}
