#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The per-model catalogue of effect modules (assets/data/<model>_module_data.json).
// The readers return either the record or a message saying what is wrong and
// where; they never throw.

template<class T> struct CatalogueResult
{
    std::optional<T> value;
    QString error; // empty on success

    bool ok() const { return value.has_value(); }
    static CatalogueResult success(T v) { return {std::move(v), {}}; }
    static CatalogueResult failure(QString message) { return {std::nullopt, std::move(message)}; }
};

// A display mapping of a parameter; every field holds the JSON value as given.
struct Show
{
    QJsonValue code;
    QJsonValue min;
    QJsonValue max;
    QJsonValue range;
    QJsonValue showValue;

    static CatalogueResult<Show> fromMap(const QJsonObject &map);
};

// One parameter of an effect. algId, min, max and step are required and read
// from their text form, so "1.5" and 1.5 are the same; sync and knobId are 0
// when absent.
struct Alg
{
    QJsonValue name;
    int algId = 0;
    int sync = 0;
    int knobId = 0;
    QJsonValue defaultValue;
    QJsonValue valueRange;
    double min = 0;
    double max = 0;
    double step = 0;
    QJsonValue code;
    QJsonValue widgetType;
    QList<Show> show;

    static CatalogueResult<Alg> fromMap(const QJsonObject &map);
};

// One effect module; the fields hold the JSON values as given.
struct Module
{
    QJsonValue fxid;
    QJsonValue fxtitle;
    QJsonValue name;
    QJsonValue type;
    QJsonValue origin;
    QJsonValue mark;
    QJsonValue associationId;
    QJsonValue remark;
    QJsonValue descriptionCn;
    QJsonValue descriptionEn;
    QJsonValue style;
    QJsonValue paraCn;
    QJsonValue paraEn;
    QList<Alg> alg;

    // The effect id as an integer (a JSON integer or its decimal text); none otherwise.
    std::optional<int> fxidValue() const;
    // The type text; empty when the type is not text.
    QString typeText() const { return type.toString(); }

    static CatalogueResult<Module> fromMap(const QJsonObject &map);
};

// One category of modules ("IR", "CAB", "Clone", ...).
struct Modules
{
    QString name;
    int moduleId = 0;
    QList<Module> module; // slot order

    static CatalogueResult<Modules> fromMap(const QJsonObject &map);
};

struct ModuleModel
{
    QList<Modules> modules;

    static CatalogueResult<ModuleModel> fromJson(const QByteArray &text);
    static CatalogueResult<ModuleModel> fromMap(const QJsonObject &map);
};
