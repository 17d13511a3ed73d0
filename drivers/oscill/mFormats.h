// Number separators of the user's locale and the key filter of the numeric
// text boxes of the signal generator's settings dialog.
#pragma once

#include <QChar>
#include <QString>

// The generator's own module; Quill's value formatting has names of its own
// in the same library set.
namespace mFormats {

// Read from the user's locale on first use (empty until then).
extern QString DecimalSep;
extern QString ThousandSep;
extern QString NegativeSign;

void InitSeparators();
// The character a typed key becomes in a numeric text box; a null QChar
// drops the key (after the exclamation sound). integerOnly admits digits
// and control characters only.
QChar FilterNumericKey(QChar key, bool integerOnly);
// The power of ten of x's leading digit: 1000 gives 3, 0.015 gives -2, 0 gives 0.
int DecimalExponent(float x);

}  // namespace mFormats
