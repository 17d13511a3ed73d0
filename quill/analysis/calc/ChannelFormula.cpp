#include "ChannelFormula.h"

#include "CalcCatalogue.h"
#include "DocumentFormats.h"
#include "Formats.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

QLocale UserLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// "Ch" and a digit at position i.
bool ChannelAt(const QString& text, qsizetype i) {
    return i + 2 < text.size() && text[i] == u'C' && text[i + 1] == u'h' && IsDigit(text[i + 2]);
}

// A channel number as written (1-based) to the 0-based 16-bit channel.
bool ToChannel(const QString& text, std::int16_t& channel) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok || number - 1 < std::numeric_limits<std::int16_t>::min() || number > std::numeric_limits<std::int16_t>::max())
        return false;
    channel = static_cast<std::int16_t>(number - 1);
    return true;
}

FormulaRefusal UnknownFunction(const QString& name) {
    return {QStringLiteral("Unknown function - \"") + name + QStringLiteral("\"!"), false};
}

FormulaRefusal UnknownChannel(const QString& text) {
    return {QStringLiteral("Unknown channel - \"") + text + QStringLiteral("\"!"), false};
}

FormulaRefusal UnknownValue(const QString& text) {
    return {QStringLiteral("Unknown value - \"") + text + QStringLiteral("\"!"), false};
}

// A value text that reads as a finite number in the user's locale, whether
// or not it fits the function's range (the check names the range).
bool ReadsAsNumber(const QString& text) {
    bool ok = false;
    const double number = UserLocale().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(number);
}

bool IsOperatorSymbol(QChar c) { return QStringView(u"+-*/\\^<>=").contains(c); }

// A piece of a formula text, text.mid(From, To - From): a run of operator
// symbols, or a run of other characters up to a blank or a symbol.
struct Piece {
    qsizetype From = 0;
    qsizetype To = 0;
    bool Symbol = false;
};

QString PieceText(const QString& text, const Piece& piece) { return text.mid(piece.From, piece.To - piece.From); }

// Letters and digits only, or nothing at all.
bool IsWord(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool AllDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return IsDigit(c); });
}

// The pieces of a text, a channel written apart from its number ('Ch 2',
// 'ch 2') counting as one.
std::vector<Piece> Pieces(const QString& text) {
    std::vector<Piece> pieces;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        Piece piece{i, i, IsOperatorSymbol(text[i])};
        while (i < text.size() && !text[i].isSpace() && IsOperatorSymbol(text[i]) == piece.Symbol) ++i;
        piece.To = i;
        if (!pieces.empty() && AllDigits(PieceText(text, piece)) &&
            PieceText(text, pieces.back()).compare(QStringLiteral("ch"), Qt::CaseInsensitive) == 0) {
            pieces.back().To = piece.To;
        } else {
            pieces.push_back(piece);
        }
    }
    return pieces;
}

// An operand as the operator form writes it: "Ch" and one or two digits.
bool IsChannelOperand(const QString& text) {
    return (text.size() == 3 || text.size() == 4) && text.startsWith(QStringLiteral("Ch")) && AllDigits(text.mid(2));
}

// An operator form whose operator is not in the catalogue: names the first
// piece between the operands that could not be read, where that is narrower
// than the whole ('Ch1a + Ch2' names "Ch1a"), or what follows a complete
// formula ('Ch1 + Ch2 + Ch3' names "+ Ch3"). digits are the destination's,
// between its "Ch" and the pieces; source is the last operand as written.
void NameUnreadOperator(const CalcCatalogue& catalogue, const QString& digits, const QString& between,
                        const QString& source, FormulaRefusal& refusal) {
    const std::vector<Piece> pieces = Pieces(between);
    if (pieces.size() < 2) return;  // the operator as a whole is the unknown name
    const QString first = PieceText(between, pieces[0]);
    const QString second = PieceText(between, pieces[1]);
    if (pieces[0].From == 0 && !pieces[0].Symbol) {
        // Written on to the destination's digits: a channel that does not read.
        refusal = UnknownChannel(QStringLiteral("Ch") + digits + first);
    } else if (catalogue.FunctionType(first) < 0) {
        refusal = UnknownFunction(first);
    } else if (!IsChannelOperand(second)) {
        refusal = UnknownChannel(second);
    } else {
        // 'Ch1 + Ch2' is complete: the rest is what could not be read, a
        // second operator with its operand included ('Ch1 + Ch2 + Ch3'),
        // since the operator alone is a known one.
        refusal = UnknownFunction((between.mid(pieces[1].To) + source).trimmed());
    }
}

// Neither form, but two operands around an operator ('CH1 + Ch2', 'Ch1 +
// ch2', 'Ch1 + sinx(2)'): names the first operand, operator or function
// name that could not be read. False when the text is not of that shape.
bool NameUnreadOperands(const CalcCatalogue& catalogue, const QString& text, FormulaRefusal& refusal) {
    const std::vector<Piece> pieces = Pieces(text);
    if (pieces.size() < 3) return false;
    const QString left = PieceText(text, pieces[0]);
    const QString op = PieceText(text, pieces[1]);
    const bool known = catalogue.FunctionType(op) >= 0;
    if (!pieces[1].Symbol && !known && !IsChannelOperand(left)) return false;
    // A symbol inside a function's parentheses ('ScaleUp(ch1;-2)') is its value.
    const qsizetype first = text.indexOf(u'(');
    if (first >= 0 && first < pieces[1].To && text.endsWith(u')')) return false;
    const QString right = text.mid(pieces[1].To).trimmed();
    if (!IsChannelOperand(left)) {
        refusal = UnknownChannel(left);
    } else if (!known) {
        refusal = UnknownFunction(op);
    } else {
        // A function written where the source belongs: its name, when unknown.
        const qsizetype open = right.indexOf(u'(');
        const QString name = open > 0 && right.endsWith(u')') ? right.left(open).trimmed() : QString();
        refusal = !name.isEmpty() && catalogue.FunctionType(name) < 0 ? UnknownFunction(name) : UnknownChannel(right);
    }
    return true;
}

bool ParseOperator(const CalcCatalogue& catalogue, const QString& text, ChannelFormula& formula,
                   FormulaRefusal* refusal) {
    const auto refuse = [refusal](const QString& channel) {
        if (refusal) *refusal = UnknownChannel(channel);
        return false;
    };
    const qsizetype p = text.lastIndexOf(QStringLiteral("Ch"));
    if (p < 3) return false;
    const QString source = text.mid(p + 2);
    // Two digits at most, as a function's channel: a longer number is no channel.
    if (source.trimmed().size() > 2 || !ToChannel(source, formula.SrcCh)) return refuse(text.mid(p).trimmed());
    QString before = text.left(p).mid(2);
    qsizetype digits = 0;
    while (digits < before.size() && IsDigit(before[digits])) ++digits;
    // Its third digit would otherwise be read as the start of the operator ('Ch170 + Ch2').
    if (digits > 2) return refuse(QStringLiteral("Ch") + before.left(digits));
    const qsizetype n = digits == 2 ? 2 : 1;
    if (!ToChannel(before.left(n), formula.DstCh)) return false;
    formula.Func = before.mid(n).trimmed();
    formula.FuncType = catalogue.FunctionType(formula.Func);
    // The record stays as read; the check refuses it, the refusal names better.
    if (formula.FuncType < 0 && refusal)
        NameUnreadOperator(catalogue, before.left(n), before.mid(n), text.mid(p).trimmed(), *refusal);
    return true;
}

// A function's channel as typed: "Ch" and one or two digits, channel 1..16.
// Reading only the first digit of a longer text would run on another channel.
bool TypedChannel(const QString& text, std::int16_t& channel) {
    const qsizetype digits = text.size() - 2;
    if (!text.startsWith(QStringLiteral("Ch")) || digits < 1 || digits > 2) return false;
    int number = 0;
    for (qsizetype i = 2; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return false;
        number = number * 10 + (text[i].unicode() - u'0');
    }
    if (number < 1 || number > 16) return false;
    channel = static_cast<std::int16_t>(number - 1);
    return true;
}

// Neither form, an operator short of an operand ('Ch1 +', '+ Ch2', 'ch1
// Mod'): names the first piece that could not be read, the operator when
// its destination reads. False when the text is not of that shape.
bool NameLoneOperator(const CalcCatalogue& catalogue, const QString& text, FormulaRefusal& refusal) {
    const std::vector<Piece> pieces = Pieces(text);
    if (pieces.size() != 2 || text.contains(u'(')) return false;
    const auto isOperator = [&](const Piece& piece) {
        return piece.Symbol || catalogue.FunctionType(PieceText(text, piece)) >= 0;
    };
    const QString first = PieceText(text, pieces[0]);
    if (isOperator(pieces[0])) {
        refusal = UnknownFunction(first);
    } else if (isOperator(pieces[1])) {
        refusal = IsChannelOperand(first) ? UnknownFunction(PieceText(text, pieces[1])) : UnknownChannel(first);
    } else {
        return false;
    }
    return true;
}

// A name before the parenthesis too short to read ('X(Ch1)', '+(Ch2)') is
// named as typed; without a name ('(Ch1)') the text as a whole.
FormulaRefusal UnreadShortName(const QString& text, qsizetype open) {
    return UnknownFunction(open > 0 ? text.left(open) : text);
}

// Neither form, a name and an opening parenthesis: the unknown name, else
// the channel that does not read, else (the closing parenthesis is missing
// or not last: 'Copy(Ch1', 'Copy(Ch1) x') the text as a whole.
void NameUnreadFunction(const CalcCatalogue& catalogue, const QString& text, qsizetype open, FormulaRefusal& refusal) {
    const QString name = text.left(open).trimmed();
    if (open < 2) {
        refusal = UnreadShortName(text, open);
        return;
    }
    if (catalogue.FunctionType(name) < 0) {
        refusal = UnknownFunction(name);
        return;
    }
    const bool closed = text.endsWith(u')');
    QString channel = text.mid(open + 1, closed ? text.size() - open - 2 : -1).section(u';', 0, 0);
    if (!closed) channel = channel.section(u')', 0, 0).trimmed();
    std::int16_t read = -1;
    refusal = closed || !TypedChannel(channel, read) ? UnknownChannel(channel) : UnknownFunction(text);
}

bool ParseFunction(const CalcCatalogue& catalogue, const QString& text, ChannelFormula& formula,
                   FormulaRefusal* refusal) {
    const qsizetype p = text.indexOf(u'(');
    if (p < 2) {
        if (refusal) *refusal = UnreadShortName(text, p);
        return false;
    }
    formula.Func = text.left(p).trimmed();
    const QString inner = text.mid(p + 1, text.size() - p - 2);
    const QStringList pieces = inner.split(u';');
    const QString channel = pieces[0].trimmed();
    const QString value = pieces.size() > 1 ? pieces[1].trimmed() : QString();
    if (!TypedChannel(channel, formula.SrcCh)) {
        // Read left to right, an unknown name comes first.
        if (refusal)
            *refusal = catalogue.FunctionType(formula.Func) < 0 ? UnknownFunction(formula.Func) : UnknownChannel(channel);
        return false;
    }
    formula.FuncType = catalogue.FunctionType(formula.Func);
    if (formula.FuncType < 0) return false;
    if (formula.FuncType > 0 && value.isEmpty()) return false;
    // A value that is no number at all is named; one out of range is the check's.
    if (formula.FuncType > 1 && !ReadsAsNumber(value)) {
        if (refusal) *refusal = UnknownValue(value);
        return false;
    }
    if (formula.FuncType == 2) return ValueToInt(value, formula.IntParam);
    if (formula.FuncType == 3) return ValueToFloat(value, formula.FloatParam);
    return true;
}

// Both forms and, for a text of neither, what in it could not be read.
bool ReadFormula(const CalcCatalogue& catalogue, const QString& text, ChannelFormula& formula,
                 FormulaRefusal* refusal) {
    // Operator form: "Ch", a digit, ..., a later "Ch" and a digit, ...
    if (ChannelAt(text, 0)) {
        for (qsizetype i = 3; i < text.size(); ++i) {
            if (ChannelAt(text, i)) return ParseOperator(catalogue, text, formula, refusal);
        }
    }
    // Function form: ... "(Ch" and a digit ... ")"
    const qsizetype open = text.indexOf(QStringLiteral("(Ch"));
    if (open >= 0 && text.endsWith(u')')) {
        for (qsizetype i = open; i >= 0; i = text.indexOf(QStringLiteral("(Ch"), i + 1)) {
            if (ChannelAt(text, i + 1) && i + 3 < text.size() - 1) return ParseFunction(catalogue, text, formula, refusal);
        }
    }
    // Neither form, but an operator or a name and a parenthesis ('Ch1 + ch2',
    // 'Ch1 +', 'copy(ch1)', 'Copy(Ch 1)', 'Copy(Ch1'): the refusal names what
    // could not be read instead of an empty function.
    if (!refusal) return true;
    if (NameUnreadOperands(catalogue, text, *refusal) || NameLoneOperator(catalogue, text, *refusal)) return true;
    const qsizetype p = text.indexOf(u'(');
    if (p >= 0) NameUnreadFunction(catalogue, text, p, *refusal);
    return true;
}

QString Channel(std::int16_t channel) { return QStringLiteral("Ch") + QString::number(channel + 1); }

}  // namespace

bool ValueToInt(const QString& text, std::int32_t& value) {
    bool ok = false;
    const double number = UserLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number)) return false;
    const double rounded = RoundHalfEven(number);
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(rounded);
    return true;
}

bool ValueToFloat(const QString& text, float& value) {
    bool ok = false;
    const double number = UserLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) return false;
    value = static_cast<float>(number);
    return true;
}

QString FormulaValueText(float value) { return UserLocale().toString(static_cast<double>(value), 'G', 7); }

bool ParseFormula(const CalcCatalogue& catalogue, const QString& raw, ChannelFormula& formula, FormulaRefusal* refusal) {
    formula.Func.clear();
    formula.SrcCh = -1;
    formula.FuncType = -1;
    formula.IntParam = 0;
    formula.FloatParam = 0;
    const QString text = raw.trimmed();
    const bool parsed = ReadFormula(catalogue, text, formula, refusal);
    // Nothing more precise could be named ('+ Ch1 + Ch2', ')', 'Offset[Ch1;2]',
    // 'Offset Ch1 2', 'Ch1 Ch2'): the text as a whole, instead of the empty
    // function name the check would give. A lone word ('hello') keeps it.
    if (refusal && refusal->Message.isEmpty() && formula.Func.isEmpty() && !IsWord(text))
        *refusal = UnknownFunction(text);
    return parsed;
}

bool CheckFormula(const CalcCatalogue& catalogue, ChannelFormula& formula, FormulaRefusal* refusal) {
    auto refuse = [&](const QString& message, bool valueRule) {
        if (refusal) *refusal = {message, valueRule};
        return false;
    };
    if (catalogue.FindCategory(formula.Func) < 0)
        return refuse(UnknownFunction(formula.Func).Message, false);
    // The kind comes from the name: a parsed or loaded Type could disagree.
    formula.FuncType = catalogue.FunctionType(formula.Func);
    auto channelOk = [](std::int16_t ch) { return ch >= 0 && ch < 16; };
    if (!channelOk(formula.DstCh) || !channelOk(formula.SrcCh))
        return refuse(QStringLiteral("Please set channels between Ch1 and Ch16!"), false);
    const QString unit = CalcCatalogue::UnitText(static_cast<std::int16_t>(catalogue.FunctionUnit(formula.Func)));
    if (formula.FuncType == 2 && (formula.IntParam < 1 || formula.IntParam > 1000))
        return refuse(QStringLiteral("Please set value of \"") + unit + QStringLiteral("\" beetwen 1 and 1000!"), true);
    if (formula.FuncType == 3 && formula.FloatParam == 0)
        return refuse(QStringLiteral("Please set value of \"") + unit + QStringLiteral("\"!"), true);
    return true;
}

QString FormulaBoxText(const ChannelFormula& formula) {
    if (formula.FuncType == 1) return Channel(formula.DstCh) + u' ' + formula.Func + u' ' + Channel(formula.SrcCh);
    QString text = formula.Func + u'(' + Channel(formula.SrcCh);
    if (formula.FuncType == 2) text += u';' + QString::number(formula.IntParam);
    if (formula.FuncType == 3) text += u';' + FormulaValueText(formula.FloatParam);
    return text + u')';
}

QString FormulaText(const ChannelFormula& formula) {
    return Channel(formula.DstCh) + QStringLiteral(" = ") + FormulaBoxText(formula);
}
