#pragma once

#include "ui_boundary/ui_facade.h"

#include <QObject>

// The progress dialog of a preset import: "Import Preset", the request not to
// disconnect, and a bar with "count/total" that follow the device's import
// acknowledgements. Open from construction until close() or destruction.
class ImportProgressDialog
{
public:
    explicit ImportProgressDialog(int total);

    void close() { _dialog.close(); }
    bool isOpen() const { return _dialog.isOpen(); }

    // What the dialog shows after `count` of `total` presets were acknowledged.
    static ProgressInfo info(int count, int total);

private:
    int _total;
    ProgressDialog _dialog;
    QObject _context; // ends the subscription to the count with the dialog
};
