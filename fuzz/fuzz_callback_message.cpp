// The check of the library's callback messages. The input is read as a list of
// elements: a selector byte each, then (for raw elements) eight bytes. Selectors
// name one of the four entry points so that messages get past the entry check.
// A call comes out only for a message whose kind, entry and length are right and
// whose response range is sane; its arguments are the message's elements.

#include "fuzz_check.h"

#include "readers/byte_order.h"
#include "readers/callback_message.h"
#include "zk_usb_api.h"

#include <algorithm>

namespace {

const CallbackMessage::Entries entries {0x1000, 0x2000, 0x3000, 0x4000};

QList<qint64> messageOf(const uint8_t *data, size_t size)
{
    QList<qint64> message;
    size_t at = 0;
    while (at < size && message.size() < 16) {
        const uint8_t selector = data[at++];
        switch (selector % 8) {
        case 0:
            message.append(qint64(entries.state));
            break;
        case 1:
            message.append(qint64(entries.receive));
            break;
        case 2:
            message.append(qint64(entries.process));
            break;
        case 3:
            message.append(qint64(entries.send));
            break;
        case 4:
        case 5:
            message.append(qint64(selector >> 3) - 8); // small numbers, a few negative
            break;
        default: {
            // Fewer than eight bytes at the end of the input: the missing ones are 0.
            const int width = int(std::min<size_t>(8, size - at));
            const quint64 raw =
                ByteOrder::readLeUnsigned(QByteArrayView(data, qsizetype(size)), qint64(at), width)
                    .value_or(0);
            at += size_t(width);
            message.append(qint64(raw));
            break;
        }
        }
    }
    return message;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<qint64> message = messageOf(data, size);
    const CallbackMessage::Call call = CallbackMessage::check(message, entries);
    using Kind = CallbackMessage::Call::Kind;

    // The kinds as the library's header numbers them: entry and least length.
    const struct
    {
        Kind kind;
        quintptr entry;
        qsizetype minimum;
    } expectations[] = {{Kind::state, entries.state, 4},
                        {Kind::receive, entries.receive, 6},
                        {Kind::process, entries.process, 7},
                        {Kind::send, entries.send, 6}};
    static_assert(ZK_KIND_STATE == 0 && ZK_KIND_RECEIVE == 1 && ZK_KIND_PROCESS == 2
                  && ZK_KIND_SEND == 3);
    Kind expectedKind = Kind::none;
    quintptr expectedEntry = 0;
    qsizetype minimum = 0;
    if (message.size() >= 3 && message[0] >= 0 && message[0] <= 3) {
        expectedKind = expectations[message[0]].kind;
        expectedEntry = expectations[message[0]].entry;
        minimum = expectations[message[0]].minimum;
    }
    const bool wellFormed = expectedKind != Kind::none && quintptr(message[1]) == expectedEntry
        && message.size() >= minimum;
    const bool saneRange = expectedKind != Kind::receive || !wellFormed
        || (message[5] >= 0 && message[5] <= CallbackMessage::maxResponseLength
            && (message[5] == 0 || message[4] != 0));

    if (call.kind == Kind::none) {
        FUZZ_CHECK(!call.problem.isEmpty());
        FUZZ_CHECK(!wellFormed || !saneRange);
        return 0;
    }
    FUZZ_CHECK(wellFormed && saneRange);
    FUZZ_CHECK(call.problem.isEmpty());
    FUZZ_CHECK(call.kind == expectedKind);
    FUZZ_CHECK(call.user == quintptr(message[2]));
    switch (call.kind) {
    case Kind::state:
        FUZZ_CHECK(call.state == qint32(message[3]));
        break;
    case Kind::receive:
        FUZZ_CHECK(call.command == quint32(message[3]));
        FUZZ_CHECK(call.address == quintptr(message[4]));
        FUZZ_CHECK(qint64(call.length) == message[5]);
        FUZZ_CHECK(call.length <= CallbackMessage::maxResponseLength);
        FUZZ_CHECK(call.length == 0 || call.address != 0);
        FUZZ_CHECK(call.unused == (message.size() > 6 ? qint32(message[6]) : 0));
        break;
    case Kind::process:
        FUZZ_CHECK(call.state == qint32(message[3]) && call.process == qint32(message[4])
                   && call.total == qint32(message[5]) && call.mode == qint32(message[6]));
        break;
    case Kind::send:
        FUZZ_CHECK(call.command == quint32(message[3]) && call.handle == qint32(message[4])
                   && call.status == qint32(message[5]));
        break;
    case Kind::none:
        break;
    }
    return 0;
}
