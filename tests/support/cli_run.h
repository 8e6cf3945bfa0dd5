// Runs the built brevane-cli as a user does, against the library stand-in, with
// the shortened timers and the simulated device memory in a folder of the test.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <functional>

// How a run differs from the plain one.
struct CliRunOptions
{
    int timeoutMs = 30000; // killed and failed past this
    // Each argument goes through the shell's printf %b first, so "\\377" is the byte
    // 0xff: Qt hands a process only names it can encode.
    bool byteEscapes = false;
    QString standardOutputFile; // where standard output goes instead of the test
    // Runs in the new process before the program starts (Unix only), e.g. to set a
    // resource limit. A run that a signal ended has exit code -2.
    std::function<void()> childSetup;
    // Runs under script(1), so that standard input, output and error are a
    // terminal; everything the program printed is then in errors, as typed.
    bool terminal = false;
};

struct CliRun
{
    int exitCode = -1;
    QStringList lines; // standard output
    QString errors; // standard error

    // devices: the simulated models (null: the stand-in's default "Cinder Deck").
    static CliRun run(const QString &statePath, const QStringList &arguments,
                      const char *devices = nullptr, const CliRunOptions &options = {})
    {
        QProcess process;
        start(process, statePath, arguments, devices, options);
        return finish(process, options.timeoutMs);
    }

    // Starts a run without waiting for it, so that several run at once.
    static void start(QProcess &process, const QString &statePath, const QStringList &arguments,
                      const char *devices = nullptr, const CliRunOptions &options = {})
    {
        using namespace Qt::StringLiterals;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"BREVANE_FAST_TIMERS"_s, u"1"_s);
        environment.insert(u"BREVANE_SIM_STATE"_s, statePath);
        // A firmware restart and transfer take 50 ms and 150 ms instead of seconds.
        environment.insert(u"BREVANE_SIM_FIRMWARE_TIMINGS"_s, u"50,150"_s);
        if (devices)
            environment.insert(u"BREVANE_SIM_DEVICES"_s, QString::fromUtf8(devices));
        else
            environment.remove(u"BREVANE_SIM_DEVICES"_s);
        process.setProcessEnvironment(environment);
#ifdef Q_OS_UNIX
        if (options.childSetup)
            process.setChildProcessModifier(options.childSetup);
#endif
        if (!options.standardOutputFile.isEmpty())
            process.setStandardOutputFile(options.standardOutputFile);
        if (options.terminal) {
            QString command = u"exec"_s;
            for (const QString &word : QStringList {program()} + arguments)
                command += u" '"_s + QString(word).replace(u"'"_s, u"'\\''"_s) + u'\'';
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(u"script"_s, QStringList {u"-qec"_s, command, u"/dev/null"_s});
        } else if (options.byteEscapes) {
            const QString decode = u"p=$1; shift; for a do shift; set -- \"$@\" \"$(printf '%b' "
                                   u"\"$a\")\"; done; exec \"$p\" \"$@\""_s;
            process.start(u"/bin/sh"_s,
                          QStringList {u"-c"_s, decode, u"sh"_s, program()} + arguments);
        } else {
            process.start(program(), arguments);
        }
    }

    // Waits (bounded) for a started run and collects what it printed.
    static CliRun finish(QProcess &process, int timeoutMs = CliRunOptions().timeoutMs)
    {
        using namespace Qt::StringLiterals;
        CliRun run;
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            run.errors = u"did not finish"_s;
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        if (process.processChannelMode() == QProcess::MergedChannels) {
            run.errors = out; // a terminal's transcript
            return run;
        }
        run.lines = out.split(u'\n', Qt::SkipEmptyParts);
        run.errors = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // The program beside the test executable.
    static QString program()
    {
#if defined(Q_OS_WIN)
        return QCoreApplication::applicationDirPath() + QStringLiteral("/brevane-cli.exe");
#else
        return QCoreApplication::applicationDirPath() + QStringLiteral("/brevane-cli");
#endif
    }
};

// The same run, arguments first.
inline CliRun runCli(const QStringList &arguments, const QString &stateDir,
                     const char *devices = nullptr)
{
    return CliRun::run(stateDir, arguments, devices);
}

// The tone-capture record the simulated device keeps in a clone slot (0-based),
// from its memory file in the state folder; empty when there is none.
inline QByteArray storedCloneRecord(const QString &stateFolder, int slot)
{
    const QStringList states =
        QDir(stateFolder).entryList({QStringLiteral("*_state.json")}, QDir::Files);
    if (states.size() != 1)
        return {};
    QFile file(stateFolder + u'/' + states.first());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonValue record = QJsonDocument::fromJson(file.readAll())
                                  .object()
                                  .value(QStringLiteral("cloneRecords"))[slot];
    return QByteArray::fromHex(record.toString().toLatin1());
}
