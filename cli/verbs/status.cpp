// brevane-cli status: model, firmware version and file management.
#include "cli_command.h"
#include "cli_session.h"
#include "cli_words.h"

#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"

using namespace Qt::StringLiterals;

namespace {

class StatusCommand final : public CliCommand
{
public:
    Needs needs() const override { return Needs::device; }
    QStringList words() const override { return {u"status"_s}; }

    QCoro::Task<int> run(CliSession *session) override
    {
        ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
        const QString portName = device ? device->name : QString();
        const DeviceModel *model = DeviceModels::byPortName(portName);
        QTextStream &out = session->out();
        out << u"model: "_s << (model ? model->code : u"unknown model"_s) << u" ("_s << portName
            << u")"_s << Qt::endl;
        out << u"firmware: "_s << session->firmwareText() << Qt::endl;
        out << u"file management: "_s << (session->fileManage() ? u"yes"_s : u"no"_s) << Qt::endl;
        co_return CliSession::done;
    }
};

} // namespace

CliParseResult parseStatus(const CliVerbWords &words)
{
    if (!words.args.isEmpty())
        return CliParseResult::usage(u"status takes no arguments"_s);
    return CliParseResult::of(std::make_unique<StatusCommand>());
}
