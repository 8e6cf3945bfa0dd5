#pragma once

#include <QString>

// Every text shown to the user is an English key passed through tr(). In
// Chinese the key is looked up exactly (case, punctuation and leading or
// trailing spaces count); a key without a Chinese text, and every key in
// English, is shown as it stands.
namespace ZkLocalizations {

// Chosen once at start-up: Chinese only for exactly "zh".
void load(const QString &languageCode);
bool isChinese();

QString tr(const QString &key);
inline QString tr(const char16_t *key)
{
    return tr(QString::fromUtf16(key));
}

// All keys of the table, in table order (for tests and tools).
QStringList keys();

} // namespace ZkLocalizations
