/*
 * Builds the effect-module catalogue from JSON text, from the top list of categories down through
 * modules, parameters and display mappings. Each level's fromMap reads its own keys and passes
 * nested lists to readList, which calls the element type's fromMap and stops at the first failure.
 * Every level adds a location prefix to the message, so a deep failure reads like modules[1]: CAB:
 * module[3]: alg[0]: missing required "algId". Most fields keep the raw JSON value; only a
 * parameter's numbers are converted, through their text form.
 */
#include "module_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString quoted(const QString &key)
{
    return u'"' + key + u'"';
}

// The value as the text a JSON reader would print: strings as they are,
// numbers without a trailing ".0". None for other kinds.
std::optional<QString> textForm(const QJsonValue &value)
{
    // Strings are trimmed, so " 2 " reads as 2. Booleans, null, arrays and objects have no text
    // form, so the key then fails as not a number.
    if (value.isString())
        return value.toString().trimmed();
    // A whole number below 1e15 goes through qint64, so 3.0 prints as "3" and then parses as an
    // int. Other numbers keep 17 significant digits, so 1.5 prints as "1.5" and fails the integer
    // test.
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    return std::nullopt;
}

std::optional<int> intFromText(const QJsonValue &value)
{
    const auto text = textForm(value);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Goes through toInt, so "1.5" is rejected, and so is a whole number past the int range such
    // as 3e10, rather than being cut down.
    const int n = text->toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<double> realFromText(const QJsonValue &value)
{
    const auto text = textForm(value);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double d = text->toDouble(&ok);
    // Infinite or NaN results are refused, so a parameter's min, max and step are always finite.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Reads an integer key from its text form. Absent: the fallback, or an error
// when there is none (the key is required).
bool readInt(const QJsonObject &map, const QString &key, std::optional<int> fallback, int &out,
             QString &error)
{
    // Only absence uses the fallback; a key that is present but not an integer, even null, is an
    // error.
    if (!map.contains(key)) {
        if (!fallback) {
            error = u"missing required "_s + quoted(key);
            return false;
        }
        out = *fallback;
        return true;
    }
    const auto n = intFromText(map.value(key));
    if (!n) {
        error = quoted(key) + u" is not an integer"_s;
        return false;
    }
    out = *n;
    return true;
}

bool readReal(const QJsonObject &map, const QString &key, double &out, QString &error)
{
    if (!map.contains(key)) {
        error = u"missing required "_s + quoted(key);
        return false;
    }
    const auto d = realFromText(map.value(key));
    if (!d) {
        error = quoted(key) + u" is not a number"_s;
        return false;
    }
    out = *d;
    return true;
}

// A list of records under a key: absent means none; anything but a list of
// objects is an error that names the failing element.
template<class T>
bool readList(const QJsonObject &map, const QString &key, QList<T> &out, QString &error)
{
    // An absent key leaves out untouched and succeeds, so an optional list stays empty; a present
    // key must hold an array.
    if (!map.contains(key))
        return true;
    const QJsonValue value = map.value(key);
    if (!value.isArray()) {
        error = quoted(key) + u" is not a list"_s;
        return false;
    }
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString where = key + u'[' + QString::number(i) + u']';
        // Stops at the first bad element. Items appended before it stay in out, but every caller
        // then returns a failure.
        if (!array.at(i).isObject()) {
            error = where + u" is not an object"_s;
            return false;
        }
        auto item = T::fromMap(array.at(i).toObject());
        if (!item.ok()) {
            // Adds the element's position in front of its error, e.g. alg[2]: "min" is not a
            // number.
            error = where + u": "_s + item.error;
            return false;
        }
        out.append(std::move(*item.value));
    }
    return true;
}

} // namespace

CatalogueResult<Show> Show::fromMap(const QJsonObject &map)
{
    // Accepts any object: absent keys become undefined values and no key is checked.
    Show show;
    show.code = map.value(u"code"_s);
    show.min = map.value(u"min"_s);
    show.max = map.value(u"max"_s);
    show.range = map.value(u"range"_s);
    show.showValue = map.value(u"showValue"_s);
    return CatalogueResult<Show>::success(std::move(show));
}

CatalogueResult<Alg> Alg::fromMap(const QJsonObject &map)
{
    Alg alg;
    QString error;
    alg.name = map.value(u"name"_s);
    // Keys are checked in this order, and the first failure is the one reported; the remaining
    // fields are copied only after every check passes.
    if (!readInt(map, u"algId"_s, std::nullopt, alg.algId, error)
        || !readInt(map, u"sync"_s, 0, alg.sync, error)
        || !readInt(map, u"knobId"_s, 0, alg.knobId, error)
        || !readReal(map, u"min"_s, alg.min, error) || !readReal(map, u"max"_s, alg.max, error)
        || !readReal(map, u"step"_s, alg.step, error) || !readList(map, u"show"_s, alg.show, error))
        return CatalogueResult<Alg>::failure(error);
    alg.defaultValue = map.value(u"defaultValue"_s);
    alg.valueRange = map.value(u"valueRange"_s);
    alg.code = map.value(u"code"_s);
    alg.widgetType = map.value(u"widgetType"_s);
    return CatalogueResult<Alg>::success(std::move(alg));
}

std::optional<int> Module::fxidValue() const
{
    // A JSON number counts only when it is whole and fits an int, so 7.0 gives 7 while 7.5 and
    // 3e10 give none.
    if (fxid.isDouble()) {
        const double d = fxid.toDouble();
        if (d != std::floor(d) || d < std::numeric_limits<int>::min()
            || d > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(d);
    }
    if (fxid.isString()) {
        // Text is trimmed and must be a base-ten integer in int range; any other kind, such as a
        // boolean or null, gives none.
        bool ok = false;
        const int n = fxid.toString().trimmed().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    }
    return std::nullopt;
}

CatalogueResult<Module> Module::fromMap(const QJsonObject &map)
{
    Module module;
    module.fxid = map.value(u"fxid"_s);
    module.fxtitle = map.value(u"fxtitle"_s);
    module.name = map.value(u"name"_s);
    module.type = map.value(u"type"_s);
    module.origin = map.value(u"origin"_s);
    module.mark = map.value(u"mark"_s);
    module.associationId = map.value(u"associationId"_s);
    module.remark = map.value(u"remark"_s);
    module.descriptionCn = map.value(u"descriptionCn"_s);
    module.descriptionEn = map.value(u"descriptionEn"_s);
    module.style = map.value(u"style"_s);
    module.paraCn = map.value(u"paraCn"_s);
    module.paraEn = map.value(u"paraEn"_s);
    QString error;
    if (!readList(map, u"alg"_s, module.alg, error))
        return CatalogueResult<Module>::failure(error);
    return CatalogueResult<Module>::success(std::move(module));
}

CatalogueResult<Modules> Modules::fromMap(const QJsonObject &map)
{
    Modules modules;
    const QJsonValue name = map.value(u"name"_s);
    // Unlike a parameter's fields, the category name and id must have the right JSON type: a
    // numeric name or a quoted id fails.
    if (!name.isString())
        return CatalogueResult<Modules>::failure(name.isUndefined() ? u"missing required \"name\""_s
                                                                    : u"\"name\" is not text"_s);
    modules.name = name.toString();

    const QJsonValue id = map.value(u"moduleId"_s);
    // moduleId is checked on the JSON number itself, not on its text, and it must be whole and
    // within int range.
    const double d = id.toDouble(0.5);
    if (!id.isDouble() || d != std::floor(d) || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        return CatalogueResult<Modules>::failure(id.isUndefined()
                                                     ? u"missing required \"moduleId\""_s
                                                     : u"\"moduleId\" is not an integer"_s);
    modules.moduleId = int(d);

    QString error;
    if (!readList(map, u"module"_s, modules.module, error))
        return CatalogueResult<Modules>::failure(modules.name + u": "_s + error);
    return CatalogueResult<Modules>::success(std::move(modules));
}

CatalogueResult<ModuleModel> ModuleModel::fromMap(const QJsonObject &map)
{
    // Checked apart from readList, because readList accepts an absent key as an empty list, while
    // a catalogue without modules is an error.
    if (!map.value(u"modules"_s).isArray())
        return CatalogueResult<ModuleModel>::failure(u"missing list \"modules\""_s);
    ModuleModel model;
    QString error;
    if (!readList(map, u"modules"_s, model.modules, error))
        return CatalogueResult<ModuleModel>::failure(error);
    return CatalogueResult<ModuleModel>::success(std::move(model));
}

CatalogueResult<ModuleModel> ModuleModel::fromJson(const QByteArray &text)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    // The offset in the message is the position in the text where parsing stopped.
    if (parseError.error != QJsonParseError::NoError)
        return CatalogueResult<ModuleModel>::failure(u"malformed JSON at offset "_s
                                                     + QString::number(parseError.offset) + u": "_s
                                                     + parseError.errorString());
    // A top-level array is valid JSON but not a catalogue.
    if (!document.isObject())
        return CatalogueResult<ModuleModel>::failure(u"the catalogue is not a JSON object"_s);
    return fromMap(document.object());
}
