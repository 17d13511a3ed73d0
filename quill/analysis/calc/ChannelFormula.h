// One calculator formula (a function or operator, destination and source
// channels, at most one value) and its text forms: parsing, checking and the
// display text shared by the window, the run and the action files.
#pragma once

#include <QString>

#include <cstdint>

class CalcCatalogue;

struct ChannelFormula {
    QString Func;
    std::int16_t DstCh = 0;  // 0-based; an operator's left operand too
    std::int16_t SrcCh = 0;
    std::int16_t FuncType = -1;
    std::int32_t IntParam = 0;
    float FloatParam = 0;
    QString Reserved;

    bool operator==(const ChannelFormula&) const = default;
};

// Why ParseFormula or CheckFormula refused a formula.
struct FormulaRefusal {
    QString Message;
    bool ValueRule = false;  // the value is out of range: the value box takes the focus
};

// Fills `formula` from a formula text ('Ch1 + Ch2', 'Smooth(Ch3;10)');
// DstCh keeps its value unless the text is an operator. False when a number
// in it does not convert; a text of neither form leaves an empty Func. A
// function's channel that is not "Ch" and one or two digits naming channel
// 1..16 is refused with a message naming it (SrcCh stays -1), as is an
// operand of more than two digits or one that does not read, and a value
// that is no number ('Offset(Ch1;abc)'). An operator not in the catalogue,
// and a text of neither form that still has an operator ('Ch1 + ch2',
// 'Ch1 +') or a name and a parenthesis ('copy(ch1)', 'Copy(Ch1'), get a
// refusal naming the first operand, operator or name it could not read; a
// name of one character ('X(Ch1)', '+(Ch2)') is named as typed, and a
// parenthesis with no name before it ('(Ch1)') names the whole text. What
// follows a complete operator formula is named to the end ('Ch1 + Ch2 + Ch3':
// "+ Ch3"). Any other text that would leave Func empty is named whole
// ('+ Ch1 + Ch2', ')'), except a lone word ('hello'), which names nothing.
bool ParseFormula(const CalcCatalogue& catalogue, const QString& text, ChannelFormula& formula,
                  FormulaRefusal* refusal = nullptr);

// Validates a formula, taking its Type from the catalogue (whatever the
// record says) and storing it. False with the message when it refuses.
bool CheckFormula(const CalcCatalogue& catalogue, ChannelFormula& formula, FormulaRefusal* refusal = nullptr);

// 'Ch1 = Ch1 + Ch2', 'Ch4 = Smooth(Ch3;10)': the form follows the record's FuncType.
QString FormulaText(const ChannelFormula& formula);
// The text typed or composed in the formula box: 'Ch1 + Ch2', 'Smooth(Ch3;10)'.
QString FormulaBoxText(const ChannelFormula& formula);

// The value of a real-valued function as shown: shortest form, at most 7
// significant digits, the user's decimal separator.
QString FormulaValueText(float value);
// Numbers typed as values, in the user's locale; false when the text is not one.
bool ValueToInt(const QString& text, std::int32_t& value);
bool ValueToFloat(const QString& text, float& value);
