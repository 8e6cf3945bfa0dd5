/*
 * Checks a library callback message, a list of integers, and turns it into a Call for one entry
 * point. A table of rules maps each kind to its Call kind, to the Entries field holding the
 * address this program handed out for that kind, and to the least element count. check looks the
 * kind up in that table, compares the message's entry with that field, checks the length and then
 * copies out the kind's arguments. Any failure returns a Call of kind none whose problem text
 * gives the reason.
 */
#include "callback_message.h"

#include "zk_usb_api.h"

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

using Call = CallbackMessage::Call;
using Entries = CallbackMessage::Entries;

Call ignored(const QString &problem)
{
    Call call;
    call.problem = problem;
    return call;
}

// Per kind: the call it asks for, the entry it must name and its least length.
struct KindRule
{
    qint64 kind;
    Call::Kind call;
    // Pointer to the Entries member that holds this kind's address, so that one table lookup in
    // check reads the right field of whatever Entries it is given.
    quintptr Entries::*entry;
    qsizetype minimumLength;
};

constexpr KindRule kindRules[] = {
    {ZK_KIND_STATE, Call::Kind::state, &Entries::state, 4},
    {ZK_KIND_RECEIVE, Call::Kind::receive, &Entries::receive, 6},
    {ZK_KIND_PROCESS, Call::Kind::process, &Entries::process, 7},
    {ZK_KIND_SEND, Call::Kind::send, &Entries::send, 6},
};

} // namespace

Call CallbackMessage::check(const QList<qint64> &message, const Entries &entries)
{
    if (message.size() < 3)
        return ignored(u"callback message ignored: too short"_s);
    const qint64 kind = message[0];
    const quintptr entry = quintptr(message[1]);

    const auto rule = std::find_if(std::begin(kindRules), std::end(kindRules),
                                   [kind](const KindRule &r) { return r.kind == kind; });
    if (rule == std::end(kindRules))
        return ignored(u"callback message of unknown kind %1 ignored"_s.arg(kind));
    const quintptr expected = entries.*(rule->entry);
    const qsizetype minimumLength = rule->minimumLength;
    Call call;
    call.kind = rule->call;
    // An address taken from the message itself could point anywhere.
    if (entry != expected)
        return ignored(u"callback message of kind %1 ignored: unknown entry 0x%2"_s.arg(kind).arg(
            entry, 0, 16));
    // Checked only after the entry matches, so a message naming a foreign address is reported as
    // such even when it is also too short.
    if (message.size() < minimumLength)
        return ignored(u"callback message of kind %1 ignored: too short"_s.arg(kind));

    call.user = quintptr(message[2]);
    switch (call.kind) {
    case Call::Kind::state:
        call.state = qint32(message[3]);
        break;
    case Call::Kind::receive: {
        const qint64 length = message[5];
        const quintptr address = quintptr(message[4]);
        // A zero length passes with any address, even 0; a positive length needs a nonzero
        // address, and lengths below 0 or above maxResponseLength are refused.
        if (length < 0 || length > maxResponseLength || (length > 0 && address == 0))
            return ignored(
                u"response of command 0x%1 ignored: %2 bytes at 0x%3"_s.arg(message[3], 0, 16)
                    .arg(length)
                    .arg(address, 0, 16));
        call.command = quint32(message[3]);
        call.address = address;
        call.length = quint32(length);
        call.unused = message.size() > 6 ? qint32(message[6]) : 0;
        break;
    }
    case Call::Kind::process:
        call.state = qint32(message[3]);
        call.process = qint32(message[4]);
        call.total = qint32(message[5]);
        call.mode = qint32(message[6]);
        break;
    case Call::Kind::send:
        // The send entry takes handle, status, command: not in element order.
        call.command = quint32(message[3]);
        call.handle = qint32(message[4]);
        call.status = qint32(message[5]);
        break;
    case Call::Kind::none:
        break;
    }
    return call;
}
