#pragma once

#include <string>

// Numbers typed by the user. One grammar for both functions: optional leading white space, an optional
// sign, digits with at most one decimal separator (at least one digit), an optional exponent ("e" or "E",
// an optional sign, digits). No "inf", "nan" or hexadecimal forms.

// The conversion of every numeric edit field; it never fails. First the whole text is read with the
// decimal separator of the numeric locale (localeconv); when that does not take the whole text, the
// leading number is read with "." as the separator, and a text without one gives 0. The value is rounded
// to the nearest double and then to the nearest float. A magnitude beyond the double range gives an
// infinity (as the float conversion of one beyond the float range does), one below it a zero.
float ParseFloatText(const std::string& sText);

// For the command line: true when the whole text is a number of the grammar with "." as the separator,
// whatever the locale; fValue then holds it, rounded as ParseFloatText rounds.
bool ParseWholeNumber(const std::string& sText, float& fValue);
