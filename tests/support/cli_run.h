// brevane-cli as a user runs it: the built program beside the test executable,
// against the library stand-in, with fast timers and its own simulated memory.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct CliRun
{
    int exitCode = -1;
    QStringList lines; // standard output
    QString errors; // standard error
};

// devices: the simulated models (null: the default one).
inline CliRun runCli(const QStringList &arguments, const QString &stateDir,
                     const char *devices = nullptr)
{
    using namespace Qt::StringLiterals;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"BREVANE_FAST_TIMERS"_s, u"1"_s);
    environment.insert(u"BREVANE_SIM_STATE"_s, stateDir);
    if (devices)
        environment.insert(u"BREVANE_SIM_DEVICES"_s, QString::fromUtf8(devices));
    else
        environment.remove(u"BREVANE_SIM_DEVICES"_s);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationDirPath() + u"/brevane-cli"_s, arguments);
    CliRun run;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        run.errors = u"did not finish"_s;
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}
