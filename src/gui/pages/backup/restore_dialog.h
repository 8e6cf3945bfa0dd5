#pragma once

#include "backup/device_backup.h"
#include "backup/device_restore.h"
#include "widget/dialog_frame.h"

#include <QAbstractButton>
#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>

class DialogCloseButton;
class QButtonGroup;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class StButton;
class StCheckBoxListTile;
class StText;

// One backup in the restore dialog's list: its date and time, the device and
// model, the firmware and the number of presets. Checkable; one is chosen.
class BackupRow : public QAbstractButton
{
    Q_OBJECT
public:
    BackupRow(const DeviceBackup::ListedBackup &backup, QWidget *parent = nullptr);

    const DeviceBackup::ListedBackup &backup() const { return _backup; }
    QString firstLine() const;
    QString secondLine() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DeviceBackup::ListedBackup _backup;
};

// "Restore from Backup": the backups of a folder to choose from, then the chosen
// backup's presets with those that differ from the device marked and ticked,
// then what the restore did, with "Retry failed" for presets that failed.
// Nothing is sent before "Restore", and only ticked presets that differ.
class RestoreDialog : public DialogFrame
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 520;
    static constexpr int bodyHeight = 440;

    enum class Stage { backups, presets, summary };

    explicit RestoreDialog(QString folder, QWidget *parent = nullptr);

    static NavigatorRoute *open(RootNavigator *navigator, QString folder);

    Stage stage() const;
    QString folder() const { return _folder; }
    bool isBusy() const { return _busy; }

    // The backups stage.
    QList<BackupRow *> backupRows() const { return _rows; }
    StButton *changeFolderButton() const { return _changeFolder; }
    StButton *nextButton() const { return _next; }
    QString emptyText() const;

    // The presets stage: one tile per preset of the backup, in its order.
    QList<StCheckBoxListTile *> presetTiles() const { return _tiles; }
    QStringList changedLabels() const { return _changed; }
    QStringList tickedLabels() const;
    QString presetsLine() const;
    StButton *restoreButton() const { return _restore; }
    StButton *backButton() const { return _back; }

    // The summary stage.
    QString summaryText() const;
    const DeviceRestore::RestoreResult &lastResult() const { return _result; }
    StButton *retryButton() const { return _retry; }
    StButton *closeButton() const { return _close; }

    void reloadBackups();
    QCoro::Task<> onTapChangeFolder();
    QCoro::Task<> onTapNext();
    QCoro::Task<> onTapRestore();
    QCoro::Task<> onTapRetry();

Q_SIGNALS:
    // The stage shown changed, or a step ended (the dialog waits for input again).
    void settled();

private:
    QWidget *_makeBackupsPage();
    QWidget *_makePresetsPage();
    QWidget *_makeSummaryPage();
    void _showPresets(const DeviceRestore::RestoreResult &dryRun);
    void _showSummary(const DeviceRestore::RestoreResult &result);
    QCoro::Task<> _restoreLabels(QStringList labels);
    void _setBusy(bool busy);
    void _closeDialog();
    const DeviceBackup::ListedBackup *_chosen() const;

    QString _folder;
    QString _chosenFolder; // the backup being restored
    QList<DeviceBackup::ListedBackup> _backups;
    DeviceRestore::RestoreResult _result;
    QStringList _changed;
    bool _busy = false;

    StText *_title;
    DialogCloseButton *_closeIcon;
    QStackedWidget *_stages;
    QLabel *_folderLine;
    QWidget *_backupsArea;
    QVBoxLayout *_rowsLayout;
    QButtonGroup *_rowGroup;
    QList<BackupRow *> _rows;
    QLabel *_emptyLine;
    StButton *_changeFolder;
    StButton *_next;
    QLabel *_presetsLine;
    QVBoxLayout *_tilesLayout;
    QList<StCheckBoxListTile *> _tiles;
    StButton *_back;
    StButton *_restore;
    QLabel *_summary;
    StButton *_retry;
    StButton *_close;
};
