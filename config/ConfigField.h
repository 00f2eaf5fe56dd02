#pragma once

#include <QList>
#include <QString>

#include <cstdint>

class ConfigImage;

// One value of the module's configuration: its key in the configuration
// file, where the image keeps it and what it may hold. all() is the one
// table of them; the image's access, the configuration file, the window's
// panel, the difference of two images and the texts all go through it, so
// that a new value is one row there and its texts.
struct ConfigField
{
    // Names a row for the texts and the window's controls.
    enum Id { Predzvaneni, PoklesZavor, Reset, Mechanika, PolovinaDir, Count };
    // A Time is whole seconds in a byte; an Option is one bit, on when 0.
    enum Kind { Time, Option };

    // An option byte with every option off: the module wants its other bits
    // at 1 too.
    static constexpr std::uint8_t OptionsOff = 0xFF;

    Id id;
    const char *key;            // the configuration file's key: "pokles_zavor"
    Kind kind;
    int address;                // in the configuration image
    std::uint8_t bit;           // an Option's bit
    int minimum;                // a Time's seconds; an Option 0 (off) to 1 (on)
    int maximum;
    int designValue;            // what the window shows before the first read
    std::uint8_t startupByte;   // a Time's byte in the image at start-up
    // How the window names and sizes it: its control's objectName, a Time's
    // label's objectName and the width of its caption (a Time's label, an
    // Option's box). The caption's words are texts, found by id.
    const char *controlName;
    const char *labelName;
    int captionWidth;

    // Options give 1 when on. A Time gives the byte as it is, in range or not.
    int fromImage(const ConfigImage &image) const;
    // Writes only this value's byte (a Time) or bit (an Option).
    void toImage(ConfigImage &image, int value) const;
    int clamped(int value) const;

    // In the configuration file's order.
    static const QList<ConfigField> &all();
    static const ConfigField &of(Id id);
    static const ConfigField *find(const QString &key);
};
