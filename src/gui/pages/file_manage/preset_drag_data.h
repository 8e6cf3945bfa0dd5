#pragma once

#include "presets/preset_export.h"

#include <QList>
#include <QMimeData>
#include <QObject>
#include <QString>

#include <memory>

// The export behind presets dragged out of the list. A drop target asks for
// the files only when the drop happens and cannot wait for a question, so the
// export starts with the drag, writes into a folder of its own and asks
// nothing: presets that use a user IR or a sound clone go without them, as
// "OK" to the export's warnings does, and the warnings are shown once the drop
// is done. It ends once; the drag's data and the page both wait on it.
class PresetDragExport final : public QObject, public std::enable_shared_from_this<PresetDragExport>
{
    Q_OBJECT
public:
    PresetDragExport(QList<int> positions, QString folder);

    // A new, empty folder for one drag's files, in the system's temporary
    // folder; removed when the application object goes away. Folders a stopped program left
    // behind are removed first. Empty when none could be made.
    static QString newStagingFolder();

    const QList<int> &positions() const { return _positions; }
    const QString &folder() const { return _folder; }
    // Starts the export; a second call does nothing.
    void start();
    bool isFinished() const { return _finished; }
    // What the export did; meaningful once finished.
    const ExportPresetResult &result() const { return _result; }
    // Runs the event loop until the export has ended.
    void waitUntilFinished();

Q_SIGNALS:
    void finished();

private:
    static QCoro::Task<> _run(std::shared_ptr<PresetDragExport> self);

    QList<int> _positions;
    QString _folder;
    bool _started = false;
    bool _finished = false;
    ExportPresetResult _result;
};

// The data of a drag of presets: the files of its export, as file URLs, handed
// over when the drop target asks for them (once the export has ended).
class PresetDragData final : public QMimeData
{
    Q_OBJECT
public:
    explicit PresetDragData(std::shared_ptr<PresetDragExport> run);

    // Whether the data is that of a drag of presets out of this program.
    static bool isOwn(const QMimeData *mime);
    const std::shared_ptr<PresetDragExport> &run() const { return _run; }

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    std::shared_ptr<PresetDragExport> _run;
};
