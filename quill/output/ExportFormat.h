// Cell and line texts of the tab-separated text export, in the user's
// regional settings (decimal and time separators of the default QLocale).
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

namespace ExportFormat {

// A physical value with the pattern "#0.0#######".
QString ValueCell(double value, const QLocale& locale = QLocale());

// The time column's heading for a row rate (rows per second).
QString TimeHeading(float rowRate);

// The time cell of row i (0 for the first exported row) at a row rate.
QString TimeCell(float rowRate, std::int32_t row, const QLocale& locale = QLocale());

// The same cells as bytes, for the rows of a long export: `point` is the
// decimal separator (see AsciiDecimalPoint), out holds CellBytes at least.
// The byte count; 0 for a value that is not finite, and for the time of the
// clock bands (row rates up to 10 per second), which only the text forms give.
constexpr int CellBytes = 352;
int ValueCellBytes(double value, char point, char* out);
int TimeCellBytes(float rowRate, std::int32_t row, char point, char* out);
// The locale's decimal separator when it is one ASCII character, else 0.
char AsciiDecimalPoint(const QLocale& locale = QLocale());

// A start date as the general date format: short date, then long time; a
// start at exactly midnight shows the date alone.
QString GeneralDate(double start, const QLocale& locale = QLocale());

// The reduction typed in the dialog: the text's leading number (with "." as
// the decimal point), rounded half to even; 0 when there is none, and also
// for a value beyond the 16-bit range.
std::int32_t ParseReduction(const QString& text);

}  // namespace ExportFormat
