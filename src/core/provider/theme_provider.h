#pragma once

#include <QList>
#include <QObject>

#include <array>

// The application's one dark theme. Colours are ARGB values, so that core code
// can hand them around without QtGui; the GUI turns them into QColor.
class ThemeProvider final : public QObject
{
    Q_OBJECT
public:
    enum class Brightness { light, dark };

    // Index 0 is the accent of buttons and highlights, 1 the window background,
    // 4 divider lines, 5 panel backgrounds.
    static constexpr std::array<quint32, 10> defaultPalette {
        0xFFE37525, 0xFF1A1A1A, 0xFF7D7E80, 0xFF646566, 0xFF4B4B4D,
        0xFF333333, 0xFF1A1A1A, 0xFFE37525, 0xFF4D321E, 0xFFED9A26,
    };

    explicit ThemeProvider(QObject *parent = nullptr);

    const Brightness brightness = Brightness::dark;
    const QList<quint32> palette;

    quint32 accent() const { return palette.at(0); }
    quint32 background() const { return palette.at(1); }
    quint32 divider() const { return palette.at(4); }
    quint32 panel() const { return palette.at(5); }

Q_SIGNALS:
    // Part of the shared-state shape; the theme never changes after creation.
    void changed();
};
