// Value formatting shared by the programs: short texts for voltages, rates,
// times and number lists, the numeric key filters and the file-dialog filters.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Built once by InitFormats from the user's locale.
extern QString DecimalSep;
extern QString ThousandSep;
extern QString NegativeSign;
extern std::array<QString, 6> FileFilters;

// Fills the separators from the default QLocale and the six file-dialog
// filters; title is the program title that names the chart and setting files.
void InitFormats(const QString& title);

// Key filters of numeric text boxes: the key (a UTF-16 unit) or 0 when refused.
char16_t FilterNumberKey(char16_t& key);
char16_t FilterPositiveKey(char16_t& key);
// The character a key press typed, for the filters above; 0 for keys that type
// none (editing keys, control characters and Delete, which X11 sends as 127).
char16_t TypedCharacter(const QString& keyText);

QString FormatVolts(float volts);
QString FormatRate(float rate);
QString FormatNumber(float number);
QString FormatSeconds(double seconds);
QString FormatClock(double seconds);
// The length of n samples at the given rate (a block's rate): seconds below
// one minute, a clock text above.
QString FormatDurationAtRate(std::int32_t samples, float rate);
std::int32_t DecimalExponent(double number);
// "1,2,3,5" -> "1-3,5"; the empty text when a part is not a 16-bit integer.
QString CompactNumberList(const QString& list);
// The system's text of an error number (errno); empty when it has none.
QString SystemErrorText(std::int32_t code);
// A file operation's failure for a message: the file's name in double quotes,
// a line break (CR LF) and the reason.
QString FileErrorText(const QString& fileName, const QString& reason);

// Rounding to the nearest, halves to the even neighbour (the rule for every
// fractional value turned into an integer or a number of decimals).
double RoundHalfEven(double value);
double RoundHalfEven(double value, int decimals);

