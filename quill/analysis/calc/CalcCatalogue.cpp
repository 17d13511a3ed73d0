/*
 * Builds the fixed table of calculator functions grouped by category and answers lookups by exact
 * name. The constructor fills Categories through BuildCatalogue. Find and FindCategory both scan
 * the categories in order and return the first match, and the other lookups wrap them, turning a
 * miss into -1 or an empty string. UnitText maps a unit code to the label shown for a function's
 * value.
 */
#include "CalcCatalogue.h"

#include <initializer_list>

CalcCatalogue::CalcCatalogue() { BuildCatalogue(); }

void CalcCatalogue::BuildCatalogue() {
    // Lets each category be written as a brace list of name, type and unit triples.
    struct Entry {
        const char* name;
        std::int16_t type;
        std::int32_t unit;
    };
    auto category = [](const char* name, std::initializer_list<Entry> entries) {
        CalcCategory c;
        c.Name = QString::fromLatin1(name);
        for (const Entry& e : entries) c.Functions.push_back({QString::fromLatin1(e.name), e.type, e.unit});
        // Count is taken from the list itself, so it matches the number of functions.
        c.Count = static_cast<std::int16_t>(c.Functions.size());
        return c;
    };
    // Assigning replaces any earlier catalogue, so calling BuildCatalogue again adds no
    // duplicates. Type 1 entries are the operators such as "+" and "<"; types 2 and 3 carry a
    // value whose unit is 1 (points), 2 (volts) or 3 (hertz).
    Categories = {
        category("Data", {{"Copy", 0, 0}, {"Invert", 0, 0}, {"ScaleUp", 3, 2}, {"ScaleDown", 3, 2}, {"Offset", 3, 2},
                          {"OffsetMean", 0, 0}, {"OffsetMax", 0, 0}, {"OffsetMin", 0, 0}, {"ShiftLeft", 2, 1},
                          {"ShiftRight", 2, 1}}),
        category("Filters", {{"Smooth", 2, 1}, {"SmoothTriangle", 2, 1}, {"Positive", 0, 0}, {"Negative", 0, 0},
                             {"NoiseFilter", 0, 0}, {"Filter50Hz", 0, 0}, {"FilterAC", 3, 3}, {"Trend", 0, 0},
                             {"NoTrend", 0, 0}}),
        category("Arithmetics",
                 {{"+", 1, 0}, {"-", 1, 0}, {"*", 1, 0}, {"/", 1, 0}, {"\\", 1, 0}, {"Mod", 1, 0}, {"^", 1, 0}}),
        category("Math", {{"Sign", 0, 0}, {"Abs", 0, 0}, {"Sqrt", 0, 0}, {"SqrtPI", 0, 0}, {"Rand", 0, 0},
                          {"Round", 0, 0}, {"Int", 0, 0}}),
        category("Trigonometric", {{"Sin", 0, 0}, {"Cos", 0, 0}, {"Tan", 0, 0}, {"ATan", 0, 0}, {"RadToDeg", 0, 0},
                                   {"DegToRad", 0, 0}}),
        category("Logarithmic", {{"Log10", 0, 0}, {"Ln", 0, 0}, {"Exp", 0, 0}}),
        category("Differential", {{"Diff", 0, 0}, {"Diff3Pt", 0, 0}, {"Diff5Pt", 0, 0}, {"DiffRC", 2, 1}}),
        category("Integral", {{"Integral", 0, 0}, {"IntegralRC", 2, 1}}),
        category("Extremums", {{"Max", 0, 0}, {"Min", 0, 0}, {"CyclicMax", 0, 0}}),
        category("Comparison", {{"<", 1, 0}, {"<=", 1, 0}, {">", 1, 0}, {">=", 1, 0}, {"=", 1, 0}, {"<>", 1, 0}}),
    };
}

const CalcFunction* CalcCatalogue::Find(const QString& name) const {
    for (const CalcCategory& c : Categories) {
        for (const CalcFunction& f : c.Functions) {
            // The pointer is into Categories and stays valid until Categories is changed, for
            // instance by BuildCatalogue.
            if (f.Name == name) return &f;
        }
    }
    return nullptr;
}

std::int16_t CalcCatalogue::FindCategory(const QString& name) const {
    for (std::size_t i = 0; i < Categories.size(); ++i) {
        for (const CalcFunction& f : Categories[i].Functions) {
            // The comparison is exact and case-sensitive, so "sin" matches nothing while "Sin"
            // gives the Trigonometric index.
            if (f.Name == name) return static_cast<std::int16_t>(i);
        }
    }
    return -1;
}

QString CalcCatalogue::CategoryOf(const QString& name) const {
    const std::int16_t i = FindCategory(name);
    // The check keeps -1 from being used as an index into Categories.
    return i < 0 ? QString() : Categories[i].Name;
}

std::int16_t CalcCatalogue::FunctionType(const QString& name) const {
    const CalcFunction* f = Find(name);
    // -1 lies outside every type in the table, which are 0 to 3.
    return f ? f->Type : std::int16_t(-1);
}

std::int32_t CalcCatalogue::FunctionUnit(const QString& name) const {
    const CalcFunction* f = Find(name);
    return f ? f->Unit : -1;
}

QString CalcCatalogue::UnitText(std::int16_t unit) {
    switch (unit) {
    // The same numbering as CalcFunction::Unit; 0 and any other code give the plain "Number".
    case 1: return QStringLiteral("Number of Points");
    case 2: return QStringLiteral("Voltage (V)");
    case 3: return QStringLiteral("Frequency (Hz)");
    default: return QStringLiteral("Number");
    }
}
