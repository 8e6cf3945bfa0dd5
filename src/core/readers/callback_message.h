#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The check every callback message of the library passes before anything is
// called. A message is a list of integers: [0] kind, [1] the entry point to call,
// [2] the user value, then the kind's arguments. The entry point is never taken
// from the message: only the one this program handed out for that kind is ever
// called, so a message naming any other address is ignored. A pure function of
// the message: no library, no event loop.
namespace CallbackMessage {

// A response longer than this is not one of the device's answers.
inline constexpr qint64 maxResponseLength = 1 << 20;

// The addresses of the entry points handed to the library, one per kind.
struct Entries
{
    quintptr state = 0;
    quintptr receive = 0;
    quintptr process = 0;
    quintptr send = 0;
};

// The call a message asks for, its arguments in the order the entry takes them;
// kind none (with the reason, for the log) when it is ignored.
struct Call
{
    enum class Kind { none, state, receive, process, send };
    Kind kind = Kind::none;
    QString problem;
    quintptr user = 0;
    qint32 state = 0; // state, process
    quint32 command = 0; // receive, send
    quintptr address = 0; // receive: where the response's bytes are
    quint32 length = 0; // receive: how many
    qint32 unused = 0; // receive: element 6 when given, else 0
    qint32 process = 0; // process
    qint32 total = 0; // process
    qint32 mode = 0; // process
    qint32 handle = 0; // send
    qint32 status = 0; // send
};

// The elements each kind needs at least: state 4, receive 6, process 7, send 6.
Call check(const QList<qint64> &message, const Entries &entries);

} // namespace CallbackMessage
