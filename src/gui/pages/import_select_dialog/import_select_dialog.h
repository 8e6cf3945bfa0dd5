#pragma once

#include "import_select_state.h"
#include "provider/file_manage_enum.h"
#include "widget/dialog_frame.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

class DeviceDataProvider;
class NavigatorRoute;
class QLabel;
class RootNavigator;
class StButton;
class StCheckBoxListTile;
class StText;

// The close icon of a dialog's title bar.
class DialogCloseButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DialogCloseButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Asks where on the device the picked preset files go: exactly one storage
// location (preset position) per file, ticked by hand or with "Auto Select".
// "Import" then runs the preset import behind the import progress dialog,
// shows its outcome and closes the dialog.
class ImportSelectDialog : public DialogFrame
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 350;
    static constexpr int bodyHeight = 400;
    static constexpr int panelPadding = 16;

    ImportSelectDialog(FileManageEnum fileManageType, QStringList files, DeviceDataProvider *data,
                       QWidget *parent = nullptr);

    // Shows the dialog over the whole window on a dimmed background.
    static NavigatorRoute *open(RootNavigator *navigator, FileManageEnum fileManageType,
                                QStringList files, DeviceDataProvider *data);

    FileManageEnum fileManageType() const { return _fileManageType; }
    QStringList files() const { return _files; }
    const ImportSelectState &state() const { return _state; }
    bool isImporting() const { return _importing; }

    StText *titleText() const { return _title; }
    QAbstractButton *closeButton() const { return _close; }
    // The request and count lines as the user reads them.
    QString requestText() const;
    QString countText() const;
    QList<StCheckBoxListTile *> locationTiles() const { return _tiles; }
    StCheckBoxListTile *autoSelectTile() const { return _autoSelect; }
    StButton *importButton() const { return _import; }

    void onItemCheck(int position, bool value);
    void onTapAutoSelect(bool value);
    QCoro::Task<> onTapImport();

    // The import itself: the files to the locations (ascending, one per file)
    // behind the import progress dialog, then one outcome toast; the progress
    // dialog is closed when it returns.
    static QCoro::Task<> runImport(QStringList files, QList<int> locations);

Q_SIGNALS:
    // The import has answered and its outcome toast is shown.
    void importFinished();

private:
    void _refresh();
    void _refreshLabels();
    void _closeDialog();
    static QString _lineHtml(const QString &before, int count, const QString &after);

    FileManageEnum _fileManageType;
    QStringList _files;
    QPointer<DeviceDataProvider> _data;
    ImportSelectState _state;
    bool _importing = false;

    StText *_title;
    DialogCloseButton *_close;
    QLabel *_requestLine;
    QLabel *_countLine;
    QList<StCheckBoxListTile *> _tiles;
    StCheckBoxListTile *_autoSelect;
    StButton *_import;
};
