#pragma once

#include "look_inside/look_sources.h"
#include "look_inside/nam_card.h"
#include "look_inside/preset_chain.h"
#include "widget/dialog_frame.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class ChainPanel;
class QPlainTextEdit;
class StButton;
class StText;

// The look-inside views over the window: a preset's chain, and the previews of
// an IR and a tone model that the imports show before they send anything.

// A preset's chain and a "Close" button.
class ChainDialog : public DialogFrame
{
    Q_OBJECT
public:
    explicit ChainDialog(const PresetChain &chain, QWidget *parent = nullptr);

    static NavigatorRoute *show(RootNavigator *navigator, const PresetChain &chain);

    ChainPanel *panel() const { return _panel; }
    StButton *closeButton() const { return _close; }

private:
    ChainPanel *_panel;
    StButton *_close;
};

// What differs between two presets' chains, one line per change, and "Close".
class CompareDialog : public DialogFrame
{
    Q_OBJECT
public:
    CompareDialog(const QString &title, const QStringList &lines, QWidget *parent = nullptr);

    static NavigatorRoute *show(RootNavigator *navigator, const QString &title,
                                const PresetChain &a, const PresetChain &b);

    QPlainTextEdit *linesText() const { return _lines; }
    StButton *closeButton() const { return _close; }

private:
    QPlainTextEdit *_lines;
    StButton *_close;
};

// Draws IrPlot's picture of the samples and their response at the widget's size.
class IrPlotView : public QWidget
{
    Q_OBJECT
public:
    IrPlotView(QList<double> samples, QList<QPointF> response, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {660, 400}; }
    // Paint events handled so far (tests and the timing wait for the first).
    int paintCount() const { return _paints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> _samples;
    QList<QPointF> _response;
    int _paints = 0;
};

// Shown before an import: what the file holds, and "Cancel" / "Import".
class ImportPreviewDialog : public DialogFrame
{
    Q_OBJECT
public:
    // The IR preview: the picture, the facts.
    explicit ImportPreviewDialog(const LookSources::IrPreview &preview,
                                 QWidget *parent = nullptr);
    // The tone model's card.
    ImportPreviewDialog(const QString &fileName, const NamCard &card, QWidget *parent = nullptr);

    StText *factsText() const { return _facts; }
    StButton *importButton() const { return _import; }
    StButton *cancelButton() const { return _cancel; }
    IrPlotView *plot() const { return _plot; }

    // Pushes the dialog and waits until it closes: true for "Import"; closing it
    // any other way counts as "Cancel".
    static QCoro::Task<bool> ask(RootNavigator *navigator, ImportPreviewDialog *dialog);

Q_SIGNALS:
    void importChosen();

private:
    void _build(const QString &title, const QString &facts);

    StText *_title = nullptr;
    StText *_facts = nullptr;
    IrPlotView *_plot = nullptr;
    StButton *_cancel = nullptr;
    StButton *_import = nullptr;
};

// The facts of an IR preview as the dialog lists them, one per line.
QString irFactsText(const LookSources::IrPreview &preview);
// The card of a tone model, one field per line.
QString namCardText(const NamCard &card);

// "Details" of a preset of the connected device: fetches it, then shows its
// chain over the window (host: the page asking; nothing is shown once it is gone).
void showPresetDetails(QWidget *host, int presetIndex);
QCoro::Task<> presetDetails(QPointer<QWidget> host, int presetIndex);
// "Compare": the chains of two presets of the connected device, or of one and a
// .prst file the user picks (file empty: ask for one), as the CLI's diff.
QCoro::Task<> comparePresets(QPointer<QWidget> host, int presetA, int presetB);
QCoro::Task<> comparePresetWithFile(QPointer<QWidget> host, int preset, QString file = {});
// "Open Preset File…": picks a .prst file and shows its chain; needs no device.
QCoro::Task<> openPresetFile();
