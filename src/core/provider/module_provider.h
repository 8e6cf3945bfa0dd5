#pragma once

#include "model/module_model.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The effect-module catalogue of the connected model and the module ids of its
// user-IR and sound-clone slots, in slot order. Reloaded on every connection;
// the lists are read when needed, so loading announces no change.
class ModuleProvider final : public QObject
{
    Q_OBJECT
public:
    explicit ModuleProvider(QObject *parent = nullptr);
    ~ModuleProvider() override;

    // The live instance; null when there is none.
    static ModuleProvider *current();

    std::optional<ModuleModel> moduleModel; // unset until the first successful load
    // The resource path moduleModel was read from; empty for a caller's text.
    QString moduleModelSource;
    QList<int> userIrFxids;
    QList<int> cloneFxids;
    QString lastError; // why the last load failed; empty after a success

    // Reloads for the open device: picks the catalogue by model, parses it on a
    // worker thread and fills the two lists. True when loaded; a failure is
    // logged and keeps the previous moduleModel. Callers need not wait.
    QCoro::Task<bool> init();

    // The same from a catalogue text the caller supplies; userIrInCab selects
    // the rule that also takes the user IRs of the "CAB" category (a model row's
    // userIrInCabCategory).
    QCoro::Task<bool> initFromText(QByteArray text, bool userIrInCab);

    // The resource path of the open device's catalogue
    // (":/assets/data/<model>_module_data.json"); empty when no device is open
    // or its model has no catalogue.
    static QString catalogueAssetPath();

Q_SIGNALS:
    // Every load that is not overtaken by a newer one ends with this.
    void loadFinished(bool ok);

private:
    QCoro::Task<bool> _load(quint64 generation, QByteArray text, bool userIrInCab, QString source);
    bool _fail(const QString &error);

    quint64 _generation = 0; // a newer load makes an older one drop its result
};
