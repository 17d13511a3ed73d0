// The simulated boards' settings file: every line that cannot be used is
// reported once, with where it is and why, and leaves out only its own
// board; the other sections load into the vendor library and the port space.
#include "BoardSimulation.h"
#include "PortSpace.h"
#include "SimulationSettings.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// These are the warnings captured during the current test, each as "category text". The list is a
// global because a Qt message handler is a plain function with no context to hold it.
QStringList logged;

void KeepWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Only warnings are kept. The category prefix lets a test check where the report came from,
    // for example "platform.ioport ".
    if (type == QtWarningMsg) logged << QString::fromLatin1(context.category) + " " + text;
}

class BoardSettingsLog : public ::testing::Test {
protected:
    void SetUp() override {
        logged.clear();
        // The earlier handler is kept so that TearDown can put it back.
        previous_ = qInstallMessageHandler(KeepWarning);
    }
    void TearDown() override {
        qInstallMessageHandler(previous_);
        // Configuring with no text leaves no simulated board for the next test.
        boardsim::ConfigureBoards({});
    }
    // The one report of a line, or an empty text (with a failure) when there is not exactly one.
    static QString ReportOf(const QString& where) {
        const QStringList found = logged.filter(where);
        EXPECT_EQ(found.size(), 1) << where.toStdString() << "\n" << logged.join('\n').toStdString();
        // value(0) gives an empty text when nothing matched, so the callers' contains checks fail
        // as well.
        return found.value(0);
    }

private:
    QtMessageHandler previous_ = nullptr;
};

}  // namespace

TEST_F(BoardSettingsLog, EachRefusedLineIsReportedOnceAndTheOtherSectionsLoad) {
    const QString text =
        "Type=Kestrel\n"                              // 1: before any section
        "[Board0]\nType=Kestrel\nBase=0x300\n"        // 2-4
        "[Board1]\nType=Merlin\nBase=0x300\n"         // 5-7: the ports of [Board0]
        "[Board2]\nType=Hobby\nBase=0x123456\n"       // 8-10
        "[Board3]\nType=Osprey\nBase=0x200\nSignal=constant nan\nthis is no setting\n"  // 11-15
        "[Board4]\nType=Falcon\nBase=0x330\nDead=yes\n"  // 16-19
        "[Board5]\nType=Harrier\nBase=0x220\nBsae=0x230\n"  // 20-23
        "[Board6]\nType=Osprey\nBase=0x210\n";        // 24-26
    // The result is false because lines were refused, even though some sections loaded.
    EXPECT_FALSE(boardsim::ConfigureBoards(text));
    EXPECT_EQ(boardsim::BoardCount(), 2);
    EXPECT_TRUE(ioport::PortBoardAnswers(0x210, 101)) << "a section after the refused ones loads";
    // Each pair is the base and type code of a section left out ([Board3], [Board4], [Board5]), so
    // nothing answers there.
    for (auto [base, type] : {std::pair{0x200, 101}, {0x330, 4}, {0x220, 102}})
        EXPECT_FALSE(ioport::PortBoardAnswers(base, type)) << base;

    // [Board3] has two bad lines (14 and 15), and each is reported. [Board1] is reported at its
    // Base line, 7, quoting the earlier section's line.
    const std::pair<int, const char*> reports[] = {{1, "before any [section]"},
                                                   {7, "the ports are those of [Board0] at 0x300 (line 2)"},
                                                   {10, "not a port address"},
                                                   {14, "not a signal"},
                                                   {15, "not a [section], a key=value line or a comment"},
                                                   {19, "not true or false"},
                                                   {23, "unknown key"}};
    // An exact count of seven shows that leaving out a section adds no report of its own and that
    // [Board0] is not reported again for the clash.
    EXPECT_EQ(logged.size(), std::size(reports)) << logged.join('\n').toStdString();
    for (auto [line, reason] : reports) {
        const QString report = ReportOf(QStringLiteral("board settings:%1:").arg(line));
        EXPECT_TRUE(report.startsWith("platform.ioport ")) << report.toStdString();
        EXPECT_TRUE(report.contains(reason)) << report.toStdString();
    }
    EXPECT_TRUE(ReportOf("board settings:10:").contains("[Board2] is left out"));
}

TEST_F(BoardSettingsLog, AReportNamesTheFileAndABoardNeedsATypeAndABase) {
    const BoardSettings settings = ReadBoardSettings(
        "[Board0]\nType=Harrier\nBase=0x300\nInput3=constant inf\n[Board1]\nBase=0x310\n[Board2]\nType=Kestrel\n"
        "[Board3]\nType=77\nBase=0x340\n[Board4]\nType=Falcon\nBase=0x330\nSignal=sine 2 1\n",
        "/somewhere/boards.ini");
    ASSERT_EQ(settings.boards.size(), 1u);
    EXPECT_EQ(settings.boards[0].section, "Board4");
    // refused counts sections: the four boards left out here.
    EXPECT_EQ(settings.refused, 4);
    EXPECT_TRUE(ReportOf("/somewhere/boards.ini:4:").contains("not an input 0..31 with a signal"));
    EXPECT_TRUE(ReportOf("/somewhere/boards.ini:5:").contains("no Type"));
    EXPECT_TRUE(ReportOf("/somewhere/boards.ini:7:").contains("no Base"));
    EXPECT_TRUE(ReportOf("/somewhere/boards.ini:10:").contains("not a board type"));
}

// Lines that read well but cannot mean what they say: a misspelt section
// (its board would go unseen), keys of the Osprey on another board, and a
// frequency whose phase is no number. Each is reported like any other.
TEST_F(BoardSettingsLog, MisspeltSectionsOspreyKeysElsewhereAndSignalsBeyondSenseAreReported) {
    // Lines are numbered in the trailing comments. [Board3]'s Inputs line comes before its Type,
    // yet it is still reported, so these keys are judged against the section's type whatever their
    // order.
    const BoardSettings settings = ReadBoardSettings(
        "[Bord1]\nType=Falcon\nBase=0x300\n"                                                 // 1-3
        "[Board2]\nType=Harrier\nBase=0x220\nUnipolar=true\n"                                // 4-7
        "[Board3]\nInputs=8\nType=Harrier\nBase=0x230\n"                                     // 8-11
        "[Board4]\nType=Falcon\nBase=0x330\nSignal=sine 1e308 1e308\n"                       // 12-15
        "[Board5]\nType=Osprey\nBase=0x200\nUnipolar=true\nInputs=8\nInput3=sine 1 1e6\n",  // 16-21
        "boards.ini");
    ASSERT_EQ(settings.boards.size(), 1u);
    // The Osprey keys, and an Input3 at a high frequency, are accepted on an Osprey.
    EXPECT_EQ(settings.boards[0].section, "Board5");
    EXPECT_TRUE(settings.boards[0].unipolar);
    EXPECT_EQ(settings.boards[0].inputCount, 8);
    // The misspelt [Bord1] counts among the four refused sections. Its Type and Base lines bring
    // no further reports, as the exact count of four below shows.
    EXPECT_EQ(settings.refused, 4);
    const std::pair<int, const char*> reports[] = {{1, "not a [Board...] or [Ports] section"},
                                                   {7, "only an Osprey has unipolar inputs"},
                                                   {9, "only an Osprey has 8 or 16 inputs"},
                                                   {15, "not a signal"}};
    EXPECT_EQ(logged.size(), std::size(reports)) << logged.join('\n').toStdString();
    for (auto [line, reason] : reports) {
        const QString report = ReportOf(QStringLiteral("boards.ini:%1:").arg(line));
        EXPECT_TRUE(report.contains(reason)) << report.toStdString();
    }
    EXPECT_TRUE(ReportOf("boards.ini:7:").contains("[Board2] is left out"));
}
