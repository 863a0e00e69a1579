#pragma once

#include <QString>

// How the strokes bend where a wrinkle curve breaks them. A wrinkle keeps one record for the
// pieces that begin at it and one for those that end at it, as XML text under its variant
// properties 1001 and 1002.
struct WrinkleSettings
{
    // Length in millimetres of the bent part of a piece.
    double smooth = 10.0;
    // Distance in millimetres by which a piece's end moves along the wrinkle.
    double shift = 1.0;
    bool active = true;

    // The text a wrinkle keeps: a "wrinkle" element with "smooth", "shift" and "active".
    static QString toXml(const WrinkleSettings &settings);
    // Takes the values of a "wrinkle" text; false, with the settings untouched, when the text
    // holds no "wrinkle" element. A value that is not a number, infinite or negative gives the
    // default ("active" is off when missing).
    static bool fromXml(WrinkleSettings &settings, const QString &text);
};
