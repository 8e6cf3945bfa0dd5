#pragma once

#include <QString>

// The "Source" font family the screens and pictures ask for: Noto Sans CJK where
// installed, otherwise the system sans (QtGui only, so that brevane-cli draws its
// pictures with it too).
namespace SourceFont {

// Installs the family's substitutes on first use; returns "Source".
QString family();

} // namespace SourceFont
