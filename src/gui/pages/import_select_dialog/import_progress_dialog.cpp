#include "import_progress_dialog.h"

#include "provider/device_data_provider.h"
#include "resource/localizations.h"

#include <algorithm>

ImportProgressDialog::ImportProgressDialog(int total)
    : _total(total)
    // The count still holds the last import's acknowledgements until the
    // first preset of this one is sent: this import starts at 0.
    , _dialog(info(0, total))
{
    QObject::connect(&DeviceDataProvider::importPresetSuccessCount(),
                     &ObservableCount::valueChanged, &_context,
                     [this](int count) { _dialog.update(info(count, _total)); });
}

ProgressInfo ImportProgressDialog::info(int count, int total)
{
    const int shown = std::clamp(count, 0, std::max(total, 0));
    ProgressInfo info;
    info.title = ZkLocalizations::tr(u"Import Preset");
    info.message = ZkLocalizations::tr(u"Importing, please do not disconnect the device");
    info.fraction = total > 0 ? double(shown) / double(total) : 0.0;
    info.countText = QString::number(shown) + u'/' + QString::number(total);
    return info;
}
