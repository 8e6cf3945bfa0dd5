// brevane-cli status: model, firmware version and file management.
#include "cli_command.h"
#include "cli_session.h"
#include "cli_words.h"

#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Command that reports the current device's model code, port name, firmware text and whether file
// management is on, as text or JSON. It needs a device.
class StatusCommand final : public CliCommand
{
public:
    explicit StatusCommand(bool json)
        : _json(json)
    { }

    Needs needs() const override { return Needs::device; }
    QStringList words() const override
    {
        return QStringList {u"status"_s} + (_json ? QStringList {u"--json"_s} : QStringList());
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        // With no current device, the port name is empty and the model is looked up from that
        // empty name.
        ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
        const QString portName = device ? device->name : QString();
        // The model may be null. JSON then carries null, and the text form shows "unknown model".
        const DeviceModel *model = DeviceModels::byPortName(portName);
        if (_json) {
            session->printJson(QJsonObject {
                {u"model"_s, model ? QJsonValue(model->code) : QJsonValue()},
                {u"port"_s, portName},
                {u"firmware"_s, session->firmwareText()},
                {u"fileManagement"_s, session->fileManage()},
            });
            co_return CliSession::done;
        }
        QTextStream &out = session->out();
        out << u"model: "_s << (model ? model->code : u"unknown model"_s) << u" ("_s << portName
            << u")"_s << Qt::endl;
        out << u"firmware: "_s << session->firmwareText() << Qt::endl;
        out << u"file management: "_s << (session->fileManage() ? u"yes"_s : u"no"_s) << Qt::endl;
        co_return CliSession::done;
    }

private:
    bool _json = false;
};

} // namespace

// Accepts --json and nothing else. Any operand gives a usage result.
CliParseResult parseStatus(const CliVerbWords &words)
{
    const CliLookWords taken = takeLookWords(words);
    if (!taken.error.isEmpty())
        return CliParseResult::usage(taken.error);
    if (!taken.operands.isEmpty())
        return CliParseResult::usage(u"status takes no arguments but --json"_s);
    return CliParseResult::of(std::make_unique<StatusCommand>(taken.json));
}
