// The calculator's catalogue: 10 categories, 57 functions, each with its kind
// (Type) and the unit of its value, and the lookups on it by name.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

struct CalcFunction {
    QString Name;
    std::int16_t Type = 0;  // 0 one channel, 1 operator, 2 integer value 1..1000, 3 real value not 0
    std::int32_t Unit = 0;  // 1 points, 2 volts, 3 hertz; 0: no value
};

struct CalcCategory {
    QString Name;
    std::int16_t Count = 0;
    std::vector<CalcFunction> Functions;
};

class CalcCatalogue {
public:
    // Built full (BuildCatalogue).
    CalcCatalogue();

    std::vector<CalcCategory> Categories;

    void BuildCatalogue();
    // Index of the first category holding a function of exactly that name; -1 when none does.
    std::int16_t FindCategory(const QString& name) const;
    // That category's name; "" when none.
    QString CategoryOf(const QString& name) const;
    // -1 when the name is not in the catalogue.
    std::int16_t FunctionType(const QString& name) const;
    std::int32_t FunctionUnit(const QString& name) const;

    static QString UnitText(std::int16_t unit);

private:
    const CalcFunction* Find(const QString& name) const;
};
