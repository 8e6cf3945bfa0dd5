// The facades through which core workflows ask and report: the awaitable
// warning and the progress dialog, with the scripted host and with none.
#include "test_main.h"

#include "scripted_ui_host.h"
#include "ui_boundary/ui_facade.h"

#include <QTest>

#include <memory>

namespace tst_ui_facade {

using namespace Qt::StringLiterals;

class TstUiFacade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void askCancelFollowsTheAnswer_data()
    {
        QTest::addColumn<ScriptedUiHost::PromptAnswer>("answer");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("OK") << ScriptedUiHost::PromptAnswer::confirm << false;
        QTest::newRow("Cancel") << ScriptedUiHost::PromptAnswer::cancel << true;
        // A dialog closed without an answer must not read as "OK".
        QTest::newRow("closed unanswered") << ScriptedUiHost::PromptAnswer::barrier << true;
    }

    void askCancelFollowsTheAnswer()
    {
        QFETCH(ScriptedUiHost::PromptAnswer, answer);
        QFETCH(bool, cancelled);
        ScriptedUiHost host;
        host.promptAnswers.enqueue(answer);
        // The fallback answer is the opposite, so a prompt that was not asked shows.
        QCOMPARE(QCoro::waitFor(DialogHelper::askCancel(u"Warning"_s, u"text"_s, !cancelled)),
                 cancelled);
        QCOMPARE(host.prompts.size(), 1);
        QCOMPARE(host.prompts.first().title, u"Warning"_s);
        QVERIFY(!host.prompts.first().barrierDismissible);
    }

    void askCancelWithoutHostAnswersTheCallersDefault()
    {
        for (const bool fallback : {true, false}) {
            QCOMPARE(QCoro::waitFor(DialogHelper::askCancel(u"Warning"_s, u"text"_s, fallback)),
                     fallback);
        }
    }

    void progressWithScriptedHost()
    {
        ScriptedUiHost host;
        {
            ProgressDialog dialog({u"Loading"_s, u"message"_s, 0, u"0%"_s});
            QCOMPARE(host.progressOpen, 1);
            dialog.update({u"Loading"_s, u"message"_s, 0.25, u"25%"_s});
            dialog.close();
            dialog.update({u"Loading"_s, u"message"_s, 0.5, u"50%"_s}); // after closing: ignored
            QCOMPARE(host.progressOpen, 0);
        } // the destructor does not close it again
        QCOMPARE(host.progressClosed, 1);
        QCOMPARE(host.progressUpdates.size(), 2);
        QCOMPARE(host.progressUpdates.last().countText, u"25%"_s);
        QCOMPARE(host.routes, 0);
    }

    void progressWithoutHostGoesToTheSink()
    {
        QStringList seen;
        ProgressDialog::setFallbackSink([&seen](const ProgressInfo &info, bool closed) {
            seen.append(closed ? u"closed"_s : info.countText);
        });
        {
            ProgressDialog dialog({u"Loading"_s, u"message"_s, 0, u"0%"_s});
            dialog.update({u"Loading"_s, u"message"_s, 1, u"100%"_s});
        }
        ProgressDialog::setFallbackSink(nullptr);
        {
            ProgressDialog quiet({u"Loading"_s, {}, 0, {}});
        }
        QCOMPARE(seen, QStringList({u"0%"_s, u"100%"_s, u"closed"_s}));
    }
};

BREVANE_TEST_GUILESS_MAIN(TstUiFacade)

} // namespace tst_ui_facade

#include "tst_ui_facade.moc"
