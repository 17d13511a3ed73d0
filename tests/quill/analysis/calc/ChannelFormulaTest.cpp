// The catalogue, the two text forms of a formula and its check: what a typed
// text becomes, what is refused with which message, how a formula is shown.
#include "CalcCatalogue.h"
#include "ChannelFormula.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Fixture for the formula tests. Every test gets a new catalogue, and the default locale is set to
// C before and after each test. This matters because FormulaText switches the locale to German,
// and any test that ran after it would otherwise read and print a comma as the decimal separator.
class ChannelFormulaTest : public ::testing::Test {
protected:
    // Resetting in SetUp as well as TearDown means a locale left behind by any earlier test cannot
    // change how "0.5" or "1E-05" is read or printed here.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    CalcCatalogue catalogue;
};

}  // namespace

// Checks the shape of the catalogue and then looks up single names. Name lookup is exact: "Sin" is
// a function, but "sin" gives -1 for category, type and unit alike. In the C literal "\\" the name
// is a single backslash character.
TEST_F(ChannelFormulaTest, CatalogueHoldsTenCategoriesAndFiftySevenFunctions) {
    // Function counts per category, in catalogue order: 10+9+7+7+6+3+4+2+3+6 = 57, which is the
    // total checked below.
    const int counts[] = {10, 9, 7, 7, 6, 3, 4, 2, 3, 6};
    ASSERT_EQ(catalogue.Categories.size(), 10u);
    int total = 0;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(catalogue.Categories[i].Count, counts[i]) << i;
        EXPECT_EQ(catalogue.Categories[i].Functions.size(), static_cast<std::size_t>(counts[i])) << i;
        total += catalogue.Categories[i].Count;
    }
    // The total is summed from each category's Count field, while the loop above also checks that
    // each Count matches the size of Functions.
    EXPECT_EQ(total, 57);
    struct Case {
        const char* name;
        int category;
        int type;
        int unit;
    } cases[] = {{"Copy", 0, 0, 0},      {"ScaleUp", 0, 3, 2},   {"ShiftRight", 0, 2, 1}, {"Smooth", 1, 2, 1},
                 {"FilterAC", 1, 3, 3},  {"\\", 2, 1, 0},        {"Mod", 2, 1, 0},        {"SqrtPI", 3, 0, 0},
                 {"DegToRad", 4, 0, 0},  {"Exp", 5, 0, 0},       {"DiffRC", 6, 2, 1},     {"Integral", 7, 0, 0},
                 {"IntegralRC", 7, 2, 1}, {"CyclicMax", 8, 0, 0}, {"<>", 9, 1, 0},         {"sin", -1, -1, -1}};
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(catalogue.FindCategory(name), c.category) << c.name;
        EXPECT_EQ(catalogue.FunctionType(name), c.type) << c.name;
        EXPECT_EQ(catalogue.FunctionUnit(name), c.unit) << c.name;
    }
    // CategoryOf gives the name of the category holding the function, and an empty QString for an
    // unknown name. Here "Integral" is both a function and the name of its category.
    EXPECT_EQ(catalogue.CategoryOf(QStringLiteral("Integral")), QStringLiteral("Integral"));
    EXPECT_EQ(catalogue.CategoryOf(QStringLiteral("nothing")), QString());
    EXPECT_EQ(CalcCatalogue::UnitText(1), QStringLiteral("Number of Points"));
    EXPECT_EQ(CalcCatalogue::UnitText(2), QStringLiteral("Voltage (V)"));
    EXPECT_EQ(CalcCatalogue::UnitText(3), QStringLiteral("Frequency (Hz)"));
    EXPECT_EQ(CalcCatalogue::UnitText(0), QStringLiteral("Number"));
}

// ParseFormula fills the record even when it returns false, and it returns true for text that is
// neither form ("hello", ""). Such records are refused only by CheckFormula. In the operator form
// the first channel sets DstCh, zero-based: Ch12 gives 11 and Ch0 gives -1. A longer text such as
// "Ch1 + Ch2 + Ch3" keeps everything between its first and last channel as Func, with type -1.
TEST_F(ChannelFormulaTest, ParseFormulaReadsBothForms) {
    struct Case {
        const char* text;
        bool parses;
        const char* func;
        int dst, src, type, intParam;
        float floatParam;
    } cases[] = {
        {"Ch1+Ch2", true, "+", 0, 1, 1, 0, 0},
        {"  Ch1 + Ch2 ", true, "+", 0, 1, 1, 0, 0},
        {"Ch12 - Ch3", true, "-", 11, 2, 1, 0, 0},
        {"Ch3 Mod Ch16", true, "Mod", 2, 15, 1, 0, 0},
        {"Smooth(Ch3;10)", true, "Smooth", 7, 2, 2, 10, 0},
        {"Smooth(Ch3)", false, "Smooth", 7, 2, 2, 0, 0},
        {"Smooth(Ch3;10;20)", true, "Smooth", 7, 2, 2, 10, 0},
        {"Smooth(Ch12 ; 7 )", true, "Smooth", 7, 11, 2, 7, 0},
        {"Smooth( Ch12;7)", true, "", 7, -1, -1, 0, 0},  // no "(Ch": neither form
        {"ScaleUp(Ch1;-2.5)", true, "ScaleUp", 7, 0, 3, 0, -2.5f},
        {"Sin(Ch3)", true, "Sin", 7, 2, 0, 0, 0},
        {"sin(Ch1)", false, "sin", 7, 0, -1, 0, 0},
        {"Smooth(Ch3;ten)", false, "Smooth", 7, 2, 2, 0, 0},
        {"Smooth((Ch1;5)", false, "Smooth", 7, -1, -1, 0, 0},
        {"Ch1 Sin Ch2", true, "Sin", 0, 1, 0, 0, 0},
        {"Ch1 + Ch2 + Ch3", true, "+ Ch2 +", 0, 2, -1, 0, 0},
        {"Ch1a + Ch2", true, "a +", 0, 1, -1, 0, 0},
        {"Ch0 + Ch2", true, "+", -1, 1, 1, 0, 0},
        {"hello", true, "", 7, -1, -1, 0, 0},
        {"", true, "", 7, -1, -1, 0, 0},
        {"Ch1 + Ch99999", false, "", 7, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        ChannelFormula f;
        // These markers show which fields a parse writes. The function form leaves DstCh at 7, and
        // every case overwrites IntParam 55, with 0 when no integer value is read.
        f.DstCh = 7;
        f.IntParam = 55;
        EXPECT_EQ(ParseFormula(catalogue, QString::fromLatin1(c.text), f), c.parses) << c.text;
        EXPECT_EQ(f.Func, QString::fromLatin1(c.func)) << c.text;
        EXPECT_EQ(f.DstCh, c.dst) << c.text;
        EXPECT_EQ(f.SrcCh, c.src) << c.text;
        EXPECT_EQ(f.FuncType, c.type) << c.text;
        EXPECT_EQ(f.IntParam, c.intParam) << c.text;
        EXPECT_EQ(f.FloatParam, c.floatParam) << c.text;
    }
}

// Each text is parsed and then checked. Value refusals set ValueRule, for example a Number of
// Points outside 1..1000, where 1000 is accepted and 0 and 1001 are refused. Name and channel
// refusals do not set it. "Smooth((Ch1;5)" parses with no source channel, so it fails the channel
// range rule rather than the name rule.
TEST_F(ChannelFormulaTest, CheckFormulaRefusals) {
    struct Case {
        const char* text;
        const char* message;  // "" when accepted
        bool valueRule;
    } cases[] = {
        {"Ch1 + Ch2", "", false},
        {"ScaleUp(Ch1;-2)", "", false},
        {"Ch1 Sin Ch2", "", false},
        {"Mod(Ch2;5)", "", false},
        {"Smooth(Ch3;1000)", "", false},
        {"Offset(Ch1;1;2)", "", false},  // a further value is ignored
        {"Smooth(Ch3)", "Please set value of \"Number of Points\" beetwen 1 and 1000!", true},
        {"Smooth(Ch3;1001)", "Please set value of \"Number of Points\" beetwen 1 and 1000!", true},
        {"DiffRC(Ch3;0)", "Please set value of \"Number of Points\" beetwen 1 and 1000!", true},
        {"FilterAC(Ch1;0)", "Please set value of \"Frequency (Hz)\"!", true},
        {"sin(Ch1)", "Unknown function - \"sin\"!", false},
        {"hello", "Unknown function - \"\"!", false},
        {"Ch0 + Ch2", "Please set channels between Ch1 and Ch16!", false},
        {"Ch1 + Ch17", "Please set channels between Ch1 and Ch16!", false},
        {"Smooth((Ch1;5)", "Please set channels between Ch1 and Ch16!", false},
    };
    for (const Case& c : cases) {
        ChannelFormula f;
        // The function form does not set the destination, so DstCh 0 keeps it in range. That way
        // each refusal comes from the source, the name or the value.
        f.DstCh = 0;
        ParseFormula(catalogue, QString::fromLatin1(c.text), f);
        FormulaRefusal refusal;
        const bool accepted = CheckFormula(catalogue, f, &refusal);
        EXPECT_EQ(accepted, *c.message == 0) << c.text;
        if (!accepted) {
            EXPECT_EQ(refusal.Message, QString::fromLatin1(c.message)) << c.text;
            EXPECT_EQ(refusal.ValueRule, c.valueRule) << c.text;
        }
    }
}

// A typed source channel is "Ch" and one or two digits naming channel 1..16;
// any other text is refused by name instead of being read in part.
TEST_F(ChannelFormulaTest, FunctionFormRefusesAChannelItCannotRead) {
    struct Case {
        const char* text;
        const char* channel;  // named in the refusal; "" when accepted
        int src;
    } cases[] = {
        {"Copy(Ch1)", "", 0},          {"Copy(Ch16)", "", 15},         {"Copy(Ch01)", "", 0},
        {"Smooth(Ch12;5)", "", 11},    {"Copy(Ch170)", "Ch170", -1},
        {"Copy(Ch65537)", "Ch65537", -1}, {"Copy(Ch17)", "Ch17", -1},   {"Copy(Ch0)", "Ch0", -1},
        {"Copy(Ch3x)", "Ch3x", -1},    {"Smooth(Ch170;5)", "Ch170", -1}, {"Smooth((Ch1;5)", "(Ch1", -1},
    };
    for (const Case& c : cases) {
        ChannelFormula f;
        FormulaRefusal refusal;
        const bool parsed = ParseFormula(catalogue, QString::fromLatin1(c.text), f, &refusal);
        EXPECT_EQ(f.SrcCh, c.src) << c.text;
        // For accepted texts only the empty refusal is checked; the return value of the parse is
        // not.
        if (*c.channel == 0) {
            EXPECT_TRUE(refusal.Message.isEmpty()) << c.text;
            continue;
        }
        EXPECT_FALSE(parsed) << c.text;
        EXPECT_EQ(refusal.Message.toStdString(), "Unknown channel - \"" + std::string(c.channel) + "\"!") << c.text;
        EXPECT_FALSE(refusal.ValueRule) << c.text;
        // A caller that checks the record anyway still refuses it.
        EXPECT_FALSE(CheckFormula(catalogue, f)) << c.text;
    }
}

// What the window shows for a typed text: the parse's refusal when it gives
// one, else the check's. Each names the part of the text it could not read.
TEST_F(ChannelFormulaTest, RefusalNamesWhatCouldNotBeRead) {
    // Follows the window's order: the parse refusal, if any, otherwise the check's refusal. Cases
    // leave valueRule at its default false unless the value box should take the focus.
    struct Case {
        const char* text;
        const char* message;
        bool valueRule = false;  // the value box takes the focus
    } cases[] = {
        {"copy(ch1)", "Unknown function - \"copy\"!"},
        {"Copy(Ch)", "Unknown channel - \"Ch\"!"},
        {"Copy(Ch 1)", "Unknown channel - \"Ch 1\"!"},
        {"Smooth(ch3;10)", "Unknown channel - \"ch3\"!"},
        {"Sinn(Ch17)", "Unknown function - \"Sinn\"!"},
        {"Ch170 + Ch2", "Unknown channel - \"Ch170\"!"},
        {"Ch1 + Ch170", "Unknown channel - \"Ch170\"!"},
        {"Ch1 + Ch2x", "Unknown channel - \"Ch2x\"!"},
        {"Ch1 plus Ch2", "Unknown function - \"plus\"!"},
        {"sin(Ch1)", "Unknown function - \"sin\"!"},
        {"hello", "Unknown function - \"\"!"},
        // Operator forms: the operand, operator or name, not the text between the channels.
        {"Ch1 + ch2", "Unknown channel - \"ch2\"!"},
        {"Ch1+ch2", "Unknown channel - \"ch2\"!"},
        {"CH1 + Ch2", "Unknown channel - \"CH1\"!"},
        {"Ch1 + Ch 2", "Unknown channel - \"Ch 2\"!"},
        {"Ch1 + Ch", "Unknown channel - \"Ch\"!"},
        {"Ch1 + sinx(2)", "Unknown function - \"sinx\"!"},
        {"Ch1 plus ch2", "Unknown function - \"plus\"!"},
        {"Ch1a + Ch2", "Unknown channel - \"Ch1a\"!"},
        {"Ch12a+Ch2", "Unknown channel - \"Ch12a\"!"},
        // After a complete formula: the rest, not its known operator alone.
        {"Ch1 + Ch2 + Ch3", "Unknown function - \"+ Ch3\"!"},
        {"Ch1 + Ch2 Mod Ch3", "Unknown function - \"Mod Ch3\"!"},
        {"Ch1 + Ch2+Ch3 - Ch4", "Unknown function - \"+Ch3 - Ch4\"!"},
        {"Ch1 + ch2 + Ch3", "Unknown channel - \"ch2\"!"},
        {"Ch1 x Ch2 + Ch3", "Unknown function - \"x\"!"},
        {"Ch1 Sinx Ch2", "Unknown function - \"Sinx\"!"},
        {"ScaleUp(ch1;-2)", "Unknown channel - \"ch1\"!"},
        {"Smooth(Ch3;10) + Ch1", "Unknown channel - \"Smooth(Ch3;10)\"!"},
        {"Ch1 + Ch2 Ch3", "Unknown function - \"Ch3\"!"},
        {"Ch1 Mod Ch2 Ch16", "Unknown function - \"Ch16\"!"},
        // An operator short of an operand: the operator, or a destination that does not read.
        {"Ch1 +", "Unknown function - \"+\"!"},
        {"Ch1+", "Unknown function - \"+\"!"},
        {"+ Ch2", "Unknown function - \"+\"!"},
        {"Ch12 Mod", "Unknown function - \"Mod\"!"},
        {"ch1 +", "Unknown channel - \"ch1\"!"},
        // No closing parenthesis: the name or channel that does not read, else the whole.
        {"Copy(Ch1", "Unknown function - \"Copy(Ch1\"!"},
        {"Smooth(Ch3;10", "Unknown function - \"Smooth(Ch3;10\"!"},
        {"Copy(Ch1) x", "Unknown function - \"Copy(Ch1) x\"!"},
        {"Copy(ch1", "Unknown channel - \"ch1\"!"},
        {"sinx(Ch1", "Unknown function - \"sinx\"!"},
        // A name of fewer than two characters is not read: that name; none at all: the whole text.
        {"X(Ch1)", "Unknown function - \"X\"!"},
        {"A(Ch1;5)", "Unknown function - \"A\"!"},
        {"+(Ch2)", "Unknown function - \"+\"!"},
        {"^(Ch2;5)", "Unknown function - \"^\"!"},
        {"(Ch1)", "Unknown function - \"(Ch1)\"!"},
        {"(Ch1 + Ch2)", "Unknown function - \"(Ch1 + Ch2)\"!"},
        {"x(ch1)", "Unknown function - \"x\"!"},
        {"+(ch2)", "Unknown function - \"+\"!"},
        {"(ch1 + ch2)", "Unknown function - \"(ch1 + ch2)\"!"},
        {"(Ch1", "Unknown function - \"(Ch1\"!"},
        // Nothing narrower reads: the whole text, unless it is a lone word.
        {"+ Ch1 + Ch2", "Unknown function - \"+ Ch1 + Ch2\"!"},
        {"Offset[Ch1;2]", "Unknown function - \"Offset[Ch1;2]\"!"},
        {")", "Unknown function - \")\"!"},
        {"Offset Ch1 2", "Unknown function - \"Offset Ch1 2\"!"},
        {"Ch1 Ch2", "Unknown function - \"Ch1 Ch2\"!"},
        {"Ch1", "Unknown function - \"\"!"},
        // A value that is no number is named; a number out of range gets the value rule.
        {"Offset(Ch1;abc)", "Unknown value - \"abc\"!"},
        {"Smooth(Ch3;1O)", "Unknown value - \"1O\"!"},
        {"ScaleUp(Ch1;inf)", "Unknown value - \"inf\"!"},
        {"Smooth(Ch3;1e12)", "Please set value of \"Number of Points\" beetwen 1 and 1000!", true},
        {"Offset(Ch1;1e40)", "Please set value of \"Voltage (V)\"!", true},
        {"Offset(Ch1)", "Please set value of \"Voltage (V)\"!", true},
    };
    // CheckFormula runs only when the parse gave no message, so a parse refusal is never
    // overwritten. ValueRule is compared in both paths.
    for (const Case& c : cases) {
        ChannelFormula f;
        FormulaRefusal refusal;
        ParseFormula(catalogue, QString::fromLatin1(c.text), f, &refusal);
        if (refusal.Message.isEmpty()) {
            EXPECT_FALSE(CheckFormula(catalogue, f, &refusal)) << c.text;
        }
        EXPECT_EQ(refusal.Message.toStdString(), c.message) << c.text;
        EXPECT_EQ(refusal.ValueRule, c.valueRule) << c.text;
    }
}

// The fields in order are Func, DstCh, SrcCh, FuncType, IntParam and FloatParam. CheckFormula
// replaces the FuncType stored in the record with the type the catalogue gives for the name, and
// the corrected type stays in the record afterwards.
TEST_F(ChannelFormulaTest, CheckFormulaTakesTheTypeFromTheName) {
    // A record that claims "Smooth" needs no value (as a crafted file could) is still checked as Type 2.
    ChannelFormula f{QStringLiteral("Smooth"), 0, 1, 0, 0, 0, {}};
    // Once the type becomes 2, IntParam 0 falls outside 1..1000, so "Smooth" is refused.
    EXPECT_FALSE(CheckFormula(catalogue, f));
    EXPECT_EQ(f.FuncType, 2);
    ChannelFormula g{QStringLiteral("+"), 0, 1, 3, 0, 0, {}};
    // Type 3 given for "+" becomes 1, and the operator form has no value to check, so it is
    // accepted.
    EXPECT_TRUE(CheckFormula(catalogue, g));
    EXPECT_EQ(g.FuncType, 1);
    // The operator text repeats the destination as the first operand: DstCh 0 and SrcCh 1 print as
    // "Ch1 = Ch1 + Ch2".
    EXPECT_EQ(FormulaText(g), QStringLiteral("Ch1 = Ch1 + Ch2"));
}

TEST_F(ChannelFormulaTest, FormulaText) {
    struct Case {
        ChannelFormula formula;
        const char* text;
    } cases[] = {
        {{QStringLiteral("+"), 0, 1, 1, 0, 0, {}}, "Ch1 = Ch1 + Ch2"},
        {{QStringLiteral("Smooth"), 3, 2, 2, 10, 0, {}}, "Ch4 = Smooth(Ch3;10)"},
        {{QStringLiteral("FilterAC"), 1, 1, 3, 0, 50, {}}, "Ch2 = FilterAC(Ch2;50)"},
        {{QStringLiteral("ScaleUp"), 0, 0, 3, 0, 0.5f, {}}, "Ch1 = ScaleUp(Ch1;0.5)"},
        {{QStringLiteral("ScaleUp"), 0, 0, 3, 0, 1e-5f, {}}, "Ch1 = ScaleUp(Ch1;1E-05)"},
        {{QStringLiteral("ScaleUp"), 0, 0, 3, 0, 1234567.0f, {}}, "Ch1 = ScaleUp(Ch1;1234567)"},
        {{QStringLiteral("Sin"), 15, 11, 0, 4, 2, {}}, "Ch16 = Sin(Ch12)"},  // Type 0 prints no value
    };
    for (const Case& c : cases) EXPECT_EQ(FormulaText(c.formula), QString::fromLatin1(c.text)) << c.text;

    // The user's decimal separator, both ways.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Under the German locale a type 3 value prints with a comma, and ParseFormula reads "0,25" as
    // 0.25. TearDown then puts the C locale back.
    ChannelFormula f{QStringLiteral("ScaleUp"), 0, 0, 3, 0, 0.5f, {}};
    EXPECT_EQ(FormulaText(f), QStringLiteral("Ch1 = ScaleUp(Ch1;0,5)"));
    ChannelFormula parsed;
    ASSERT_TRUE(ParseFormula(catalogue, QStringLiteral("ScaleUp(Ch1;0,25)"), parsed));
    EXPECT_EQ(parsed.FloatParam, 0.25f);
}

// Round trip for every catalogue function: compose the text with FormulaBoxText, parse it back,
// and compare whole records. Values are chosen per type so each would pass the check: 20 for type
// 2, which is within 1..1000, and 2.5 for type 3.
TEST_F(ChannelFormulaTest, ComposedTextParsesBackToTheSameFormula) {
    for (const CalcCategory& category : catalogue.Categories) {
        for (const CalcFunction& function : category.Functions) {
            ChannelFormula f{function.Name, 4, 9, function.Type, function.Type == 2 ? 20 : 0,
                             function.Type == 3 ? 2.5f : 0.0f, {}};
            ChannelFormula back;
            // The function form does not read a destination, so back is given DstCh 4 beforehand.
            // The operator form reads it from the text, so both forms then compare equal to f.
            back.DstCh = 4;
            ASSERT_TRUE(ParseFormula(catalogue, FormulaBoxText(f), back)) << FormulaBoxText(f).toStdString();
            // Any difference in name, channels, type or either value fails here, so FormulaBoxText
            // and ParseFormula must keep every field.
            EXPECT_EQ(back, f) << FormulaBoxText(f).toStdString();
        }
    }
}
