// The channel calculator opened from the main window's command, a formula
// calculated on the recorded blocks, and the calculated points then written
// into the blocks or dropped again with the window's own commands.
#include "DocumentWindow.h"
#include "ModalDialogs.h"

#include "BlockStore.h"
#include "CalculatedPoints.h"
#include "ChannelPoints.h"
#include "DocFile.h"
#include "EventWait.h"
#include "FileCallFailure.h"
#include "dlgCalc.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

class RecordCalculatorTest : public DocumentWindow {
protected:
    static std::vector<double> Values(std::int16_t block, std::int16_t channel) {
        const ChannelPoints points(block, channel);
        std::vector<std::int32_t> codes(static_cast<std::size_t>(points.Samples()));
        points.Read(1, points.Samples(), codes.data());
        std::vector<double> values;
        for (std::int32_t code : codes) values.push_back(code / static_cast<double>(points.Scale()) + points.Offset());
        return values;
    }

    // Calculation from the menu: "ChA + ChB" into channel A on every block, then Close.
    void CalculateSum(std::int16_t a, std::int16_t b) {
        bool answered = false;
        WhenShown<dlgCalc>([&](dlgCalc* calc) {
            answered = true;
            calc->lstCategory->setCurrentItem(calc->lstCategory->findItems(QStringLiteral("Arithmetics"), Qt::MatchExactly)[0]);
            calc->lstFunction->setCurrentItem(calc->lstFunction->findItems(QStringLiteral("+"), Qt::MatchExactly)[0]);
            calc->lstCh->setCurrentRow(b);
            calc->cboChDst->setCurrentIndex(a);
            EXPECT_EQ(calc->cboFormula->currentText(), QStringLiteral("Ch%1 + Ch%2").arg(a + 1).arg(b + 1));
            calc->cmdOk->click();
            EXPECT_TRUE(quilltest::WaitUntil([calc] { return !calc->Calculating(); }, 20000));
            calc->cmdCancel->click();
        });
        window->mnuChCalc->trigger();
        ASSERT_TRUE(quilltest::WaitUntil([&] { return answered && !QApplication::activeModalWidget(); }, 20000));
    }

    // Formulas typed into the calculator opened from the menu, each into its
    // destination, on every block; then Close.
    void CalculateTyped(const std::vector<std::pair<QString, std::int16_t>>& formulas) {
        bool answered = false;
        WhenShown<dlgCalc>([&](dlgCalc* calc) {
            answered = true;
            for (const auto& [text, destination] : formulas) {
                calc->cboChDst->setCurrentIndex(destination);
                calc->cboFormula->setEditText(text);
                calc->cmdOk->click();
                EXPECT_TRUE(quilltest::WaitUntil([calc] { return !calc->Calculating(); }, 20000)) << text.toStdString();
            }
            calc->cmdCancel->click();
        });
        window->mnuChCalc->trigger();
        ASSERT_TRUE(quilltest::WaitUntil([&] { return answered && !QApplication::activeModalWidget(); }, 20000));
    }

    // The graphs' picture is the one a redraw from nothing gives.
    ::testing::AssertionResult PictureIsFresh() {
        const QImage shown = window->pbGraph->Image;
        window->Renderer.ForgetColumns();
        window->Draw(true);
        if (shown == window->pbGraph->Image) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the graphs show a picture older than the channels";
    }

    // What a channel shows in a block: its points' codes, scale and offset.
    struct ChannelImage {
        std::vector<std::int32_t> Codes;
        float Scale = 0, Offset = 0;
        bool operator==(const ChannelImage&) const = default;
    };
    static ChannelImage Shows(std::int16_t block, std::int16_t channel) {
        const ChannelPoints points(block, channel);
        ChannelImage image{std::vector<std::int32_t>(static_cast<std::size_t>(points.Samples())), points.Scale(),
                           points.Offset()};
        points.Read(1, points.Samples(), image.Codes.data());
        return image;
    }
};

TEST_F(RecordCalculatorTest, SumIsCalculatedThenSavedIntoTheBlocksOrReloaded) {
    RecordBlock(3000, 1);
    RecordBlock(2000, 2);
    const std::vector<std::int16_t> recorded = adc.RecordList();
    ASSERT_GE(recorded.size(), 2u);
    const std::int16_t a = recorded[0], b = recorded[1];
    ASSERT_TRUE(window->mnuChCalc->isEnabled());
    const std::vector<BlockImage> original = Images();
    const std::vector<double> a0 = Values(0, a), b0 = Values(0, b), a1 = Values(1, a);

    CalculateSum(a, b);
    EXPECT_TRUE(HasCalculatedData());
    EXPECT_EQ(Images(), original);  // the blocks themselves are untouched until saved
    const std::vector<double> sum = Values(0, a);
    ASSERT_EQ(sum.size(), a0.size());
    const double step = 1.0 / ChannelPoints(0, a).Scale();
    for (std::size_t s = 0; s < sum.size(); s += 97) EXPECT_NEAR(sum[s], a0[s] + b0[s], step) << s;

    // Reload All drops the calculated points.
    window->mnuReloadAll->trigger();
    EXPECT_FALSE(HasCalculatedData());
    EXPECT_EQ(Values(0, a), a0);

    // Calculated again and saved: the blocks hold the sum, and a saved file keeps it.
    CalculateSum(a, b);
    Modified = false;
    window->mnuSaveAll->trigger();
    EXPECT_TRUE(Modified);
    EXPECT_FALSE(HasCalculatedData());
    EXPECT_NE(Images(), original);
    EXPECT_TRUE(Consistent());
    const std::vector<double> saved = Values(1, a);
    for (std::size_t s = 0; s < saved.size(); s += 89)
        EXPECT_NEAR(saved[s], a1[s] + Values(1, b)[s], 1.0 / ChannelPoints(1, a).Scale()) << s;
    const QString chart = File("calculated.qmc");
    AnswerSave(chart);
    window->mnuSaveAs->trigger();
    ASSERT_TRUE(LoadDocumentFile(chart));
    EXPECT_EQ(ImageOf(LoadDocument.Blocks[1]), ImageOf(Document.Blocks[1]));
}

// Results the calculator keeps as another channel's codes under a new scale
// (Invert, Offset, Copy, an operator into a new channel), into new channels
// and into a recorded one whose codes a copy still shows: Save As with Yes
// writes each as it is shown, the graphs then show the blocks, and the chart
// opened again holds the same.
TEST_F(RecordCalculatorTest, CalculatedChannelsSavedWithYesComeBackAsShown) {
    RecordBlock(PageSamples + 3000, 1);  // a last page that is not full
    RecordBlock(2000, 2);
    const std::vector<std::int16_t> recorded = adc.RecordList();
    ASSERT_GE(recorded.size(), 2u);
    const std::int16_t a = recorded[0], b = recorded[1];
    const QString ca = QStringLiteral("Ch%1").arg(a + 1), cb = QStringLiteral("Ch%1").arg(b + 1);
    CalculateTyped({{QStringLiteral("Invert(%1)").arg(ca), 8},
                    {QStringLiteral("Offset(%1;1)").arg(ca), 9},
                    {QStringLiteral("Copy(%1)").arg(cb), 10},
                    {QStringLiteral("Abs(%1)").arg(ca), 11},
                    {QStringLiteral("Ch13 + %1").arg(ca), 12},
                    {QStringLiteral("Invert(%1)").arg(ca), b}});
    const std::vector<std::int16_t> calculated{8, 9, 10, 11, 12, b};
    std::vector<std::vector<ChannelImage>> shown(2);
    for (std::int16_t k = 0; k < 2; ++k) {
        for (std::int16_t ch : calculated) {
            ASSERT_TRUE(ChannelPoints(k, ch).Calculated()) << ch;
            shown[k].push_back(Shows(k, ch));
        }
    }
    ASSERT_NE(shown[0][2], shown[0][5]) << "the copy of channel b differs from b's result";

    const QString chart = File("calculated.qmc");
    AnswerSave(chart);
    dialogs.AnswerMsgBox(IDYES);
    window->mnuSaveAs->trigger();
    ASSERT_EQ(LastDialog()->Text, QStringLiteral("Save all calculated data in channels?"));
    EXPECT_FALSE(HasCalculatedData());
    EXPECT_TRUE(PictureIsFresh());
    for (std::int16_t k = 0; k < 2; ++k) {
        for (std::size_t i = 0; i < calculated.size(); ++i) {
            EXPECT_TRUE(Shows(k, calculated[i]) == shown[k][i]) << "block " << k << " channel " << calculated[i];
        }
    }
    EXPECT_TRUE(Consistent());

    window->mnuNew->trigger();
    dialogs.AnswerFile(chart);
    window->mnuOpen->trigger();
    ASSERT_EQ(Document.Blocks.size(), 2u);
    for (std::int16_t k = 0; k < 2; ++k) {
        for (std::size_t i = 0; i < calculated.size(); ++i) {
            EXPECT_TRUE(Shows(k, calculated[i]) == shown[k][i]) << "block " << k << " channel " << calculated[i];
        }
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

// A commit that changes what a channel shows (points beyond the 16-bit codes
// are saturated) redraws the graphs: Save, Save All, and a save with Yes.
TEST_F(RecordCalculatorTest, GraphsShowWhatACommitWrote) {
    RecordBlock(3000, 1);
    // Save writes the channel of the current graph.
    const std::int16_t a = Document.Graphs[Document.Header.CurGraph].Channel;
    const std::vector<std::pair<const char*, std::function<void()>>> commits{
        {"Save", [&] { window->mnuChSave->trigger(); }},
        {"Save All", [&] { window->mnuSaveAll->trigger(); }},
        {"Save As with Yes",
         [&] {
             AnswerSave(File("saturated.qmc"));
             dialogs.AnswerMsgBox(IDYES);
             window->mnuSaveAs->trigger();
         }},
    };
    for (const auto& [name, commit] : commits) {
        SCOPED_TRACE(name);
        CalculatedPoints points(0, a);
        for (std::int32_t s = 1; s <= points.Samples(); ++s) points.Set(s, s % 200 < 100 ? 60000 : -60000);
        points.SetScale(3000.0f, 0.0f);
        ASSERT_TRUE(points.Commit());
        window->Draw(false);  // as the calculator leaves the graphs
        const QImage calculated = window->pbGraph->Image;
        commit();
        EXPECT_FALSE(HasCalculatedData());
        EXPECT_EQ(ChannelPoints(0, a).Y(1), 32767);
        EXPECT_TRUE(PictureIsFresh());
        EXPECT_FALSE(window->pbGraph->Image == calculated) << "the saturated codes show lower";
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

// The information panel's "Channels:" line after each way of writing
// calculated channels into the blocks: at once, in ascending order with runs
// joined, also when a channel lands between two written before.
TEST_F(RecordCalculatorTest, InformationPanelListsTheChannelsEachCommitWrote) {
    RecordBlock(3000, 1);
    RecordBlock(2000, 2);
    ASSERT_EQ(adc.RecordList(), (std::vector<std::int16_t>{0, 1}));
    window->lstBlocks->setCurrentRow(0);
    const auto channelsLine = [&] {
        for (const QString& line : window->pbValues->text().split(u'\n'))
            if (line.startsWith(QStringLiteral("Channels: "))) return line;
        return QString();
    };
    ASSERT_EQ(channelsLine().toStdString(), "Channels: 1-2");
    const QString chart = File("channels.qmc");
    struct Case {
        const char* what;
        std::vector<std::int16_t> destinations;
        std::function<void()> commit;
        const char* line;
    };
    const Case cases[] = {
        {"Save As with Yes", {8, 10},
         [&] {
             AnswerSave(chart);
             dialogs.AnswerMsgBox(IDYES);
             window->mnuSaveAs->trigger();
         },
         "Channels: 1-2,9,11"},
        {"Save All", {9}, [&] { window->mnuSaveAll->trigger(); }, "Channels: 1-2,9-11"},
        {"Save of the current graph's channel", {11},
         [&] {
             window->MenuGraph = Document.Header.CurGraph;
             window->mnuCh[12]->trigger();
             window->mnuChSave->trigger();
         },
         "Channels: 1-2,9-12"},
        {"Save with Yes", {13},
         [&] {
             dialogs.AnswerMsgBox(IDYES);
             window->mnuSave->trigger();
         },
         "Channels: 1-2,9-12,14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<QString, std::int16_t>> formulas;
        for (std::int16_t d : c.destinations) formulas.emplace_back(QStringLiteral("Copy(Ch1)"), d);
        CalculateTyped(formulas);
        ASSERT_TRUE(HasCalculatedData());
        c.commit();
        EXPECT_FALSE(HasCalculatedData());
        EXPECT_TRUE(window->pbValues->text().startsWith(QStringLiteral("Block 1\n")));
        EXPECT_EQ(channelsLine().toStdString(), c.line);
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

// A calculation into channels the blocks lack, undone in the calculator:
// nothing is left to save, so New asks nothing.
TEST_F(RecordCalculatorTest, UndoneCalculationLeavesNothingToSave) {
    RecordBlock(3000, 1);
    const QString ca = QStringLiteral("Ch%1").arg(adc.RecordList().at(0) + 1);
    for (const QString& text : {QStringLiteral("Abs(%1)").arg(ca), QStringLiteral("Ch13 + %1").arg(ca)}) {
        SCOPED_TRACE(text.toStdString());
        bool answered = false;
        WhenShown<dlgCalc>([&](dlgCalc* calc) {
            answered = true;
            calc->cboChDst->setCurrentIndex(12);
            calc->cboFormula->setEditText(text);
            calc->cmdOk->click();
            EXPECT_TRUE(quilltest::WaitUntil([calc] { return !calc->Calculating(); }, 20000));
            EXPECT_TRUE(ChannelPoints(0, 12).Loaded());
            calc->cmdUndo->click();
            calc->cmdCancel->click();
        });
        window->mnuChCalc->trigger();
        ASSERT_TRUE(quilltest::WaitUntil([&] { return answered && !QApplication::activeModalWidget(); }, 20000));
        EXPECT_FALSE(ChannelPoints(0, 12).Loaded());
        EXPECT_FALSE(HasCalculatedData());
    }
    Modified = false;
    const std::size_t asked = dialogs.Dialogs().size();
    window->mnuNew->trigger();
    EXPECT_EQ(dialogs.Dialogs().size(), asked) << "New asked about a save";
    EXPECT_TRUE(Document.Blocks.empty());
}

// What every channel of every block shows, in units (empty where a block has no points).
using Picture = std::vector<std::array<std::vector<double>, DocumentChannels>>;

// A calculated channel's values from what the channels held before.
using Result = std::function<double(const Picture& before, std::size_t block, std::size_t sample)>;

// One step of a walk through the program: in the calculator (opened from the
// menu for a run of such steps) a Calculate of a typed text after an
// optional choice in "Data To:", a text refused, Undo; or, with the
// calculator closed, a commit of the calculated channels.
enum class Act { Calculate, Refuse, Undo, SaveAll, SaveChannel, SaveYes, SaveAsYes, SaveYesRefused };
struct WalkStep {
    Act act;
    const char* text = "";
    int pick = -1;     // the channel chosen in "Data To:" first; -1 leaves it
    int written = -1;  // Calculate: the channel "Data To:" shows, which it must write; SaveChannel: the channel
    Result result = {};
};

WalkStep Calc(const char* text, int pick, int written, Result result) {
    return {Act::Calculate, text, pick, written, std::move(result)};
}
WalkStep Refuse(const char* text, int pick = -1) { return {Act::Refuse, text, pick}; }
WalkStep Commit(Act act, int channel = -1) { return {act, "", -1, channel}; }
const WalkStep Undo{Act::Undo};

Result Shifted(int ch, double v) {
    return [=](const Picture& p, std::size_t b, std::size_t i) { return p[b][ch][i] + v; };
}
Result Negated(int ch) {
    return [=](const Picture& p, std::size_t b, std::size_t i) { return -p[b][ch][i]; };
}
Result Copied(int ch) {
    return [=](const Picture& p, std::size_t b, std::size_t i) { return p[b][ch][i]; };
}
Result Sine(int ch) {
    return [=](const Picture& p, std::size_t b, std::size_t i) { return std::sin(p[b][ch][i]); };
}
Result Magnitude(int ch) {
    return [=](const Picture& p, std::size_t b, std::size_t i) { return std::fabs(p[b][ch][i]); };
}
Result Plus(int a, int c) {
    return [=](const Picture& p, std::size_t b, std::size_t i) { return p[b][a][i] + p[b][c][i]; };
}
Result Times(int a, int c) {
    return [=](const Picture& p, std::size_t b, std::size_t i) { return p[b][a][i] * p[b][c][i]; };
}

struct Walk {
    const char* name;
    std::vector<WalkStep> steps;
};

class RecordCalculatorWalkTest : public RecordCalculatorTest {
protected:
    static Picture Shown() {
        Picture picture(Document.Blocks.size());
        for (std::size_t b = 0; b < picture.size(); ++b)
            for (std::int16_t ch = 0; ch < DocumentChannels; ++ch)
                picture[b][ch] = Values(static_cast<std::int16_t>(b), ch);
        return picture;
    }

    // Where `now` differs from `expected`: exactly, except channel `near`,
    // which may differ by a requantised result's step. Empty when nowhere.
    static std::string Differences(const Picture& expected, const Picture& now, int near = -1) {
        std::string found;
        for (std::size_t b = 0; b < expected.size() && b < now.size(); ++b) {
            for (int ch = 0; ch < DocumentChannels; ++ch) {
                const std::vector<double>& e = expected[b][ch];
                const std::vector<double>& n = now[b][ch];
                const std::string where = " block " + std::to_string(b + 1) + " Ch" + std::to_string(ch + 1);
                if (e.size() != n.size()) {
                    found += where + ": " + std::to_string(n.size()) + " points, " + std::to_string(e.size()) + " expected;";
                    continue;
                }
                double step = 0;
                if (ch == near && !e.empty()) {
                    const auto [lo, hi] = std::minmax_element(e.begin(), e.end());
                    step = (*hi - *lo) / 32000 + 1e-5 * std::max(std::fabs(*hi), std::fabs(*lo));
                }
                for (std::size_t i = 0; i < e.size(); ++i) {
                    if (std::fabs(n[i] - e[i]) > step || (step == 0 && n[i] != e[i])) {
                        found += where + " sample " + std::to_string(i + 1) + ": " + std::to_string(n[i]) + ", " +
                                 std::to_string(e[i]) + " expected;";
                        break;
                    }
                }
            }
        }
        return found;
    }

    // Makes the current graph show `channel`, as a user picks it.
    void ShowChannel(std::int16_t channel) {
        for (int i = 0; i < Document.Header.GraphCount && Document.Graphs[Document.Header.CurGraph].Channel != channel; ++i)
            window->mnuGraphSel[1]->trigger();  // Next Graph
        if (Document.Graphs[Document.Header.CurGraph].Channel == channel) return;
        window->MenuGraph = Document.Header.CurGraph;
        window->mnuCh[channel + 1]->trigger();
    }

    // The steps from `first` that the calculator takes, in one opening of
    // it; returns the first step after them. `model` is what every channel
    // must show, kept from the results the steps give, not from the document.
    std::size_t InCalculator(const std::vector<WalkStep>& steps, std::size_t first, Picture& model) {
        std::size_t next = first;
        while (next < steps.size() &&
               (steps[next].act == Act::Calculate || steps[next].act == Act::Refuse || steps[next].act == Act::Undo))
            ++next;
        bool answered = false;
        WhenShown<dlgCalc>([&](dlgCalc* calc) {
            answered = true;
            // No commit comes between a calculation and its Undo: the main
            // window's commands wait until the calculator, and its undo copies, are gone.
            EXPECT_EQ(calc->windowModality(), Qt::ApplicationModal);
            // What every channel held before the last calculation of this opening.
            std::optional<Picture> beforeLast;
            for (std::size_t i = first; i < next; ++i) {
                const WalkStep& step = steps[i];
                SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + (step.act == Act::Undo ? "Undo" : step.text));
                if (step.act == Act::Undo) {
                    if (!beforeLast) {
                        EXPECT_FALSE(calc->cmdUndo->isEnabled()) << "Undo offered with nothing to take back";
                        continue;
                    }
                    EXPECT_TRUE(calc->cmdUndo->isEnabled());
                    calc->cmdUndo->click();
                    EXPECT_FALSE(calc->cmdUndo->isEnabled());
                    model = *beforeLast;
                    beforeLast.reset();
                    EXPECT_EQ(Differences(model, Shown()), "") << "Undo did not put back what the channels held";
                    continue;
                }
                if (step.pick >= 0) calc->cboChDst->setCurrentIndex(step.pick);
                const int shown = calc->cboChDst->currentIndex();
                calc->cboFormula->setEditText(QString::fromLatin1(step.text));
                const std::size_t asked = dialogs.Dialogs().size();
                if (step.act == Act::Refuse) {
                    dialogs.AnswerMsgBox(IDOK);
                    calc->cmdOk->click();
                    EXPECT_FALSE(calc->Calculating());
                    EXPECT_EQ(dialogs.Dialogs().size(), asked + 1);
                    EXPECT_EQ(calc->cboChDst->currentIndex(), shown);
                    EXPECT_EQ(Differences(model, Shown()), "");
                    continue;
                }
                calc->cmdOk->click();
                EXPECT_TRUE(quilltest::WaitUntil([calc] { return !calc->Calculating(); }, 20000));
                EXPECT_EQ(dialogs.Dialogs().size(), asked);
                EXPECT_EQ(calc->cboChDst->currentIndex(), step.written);
                beforeLast = model;
                const Picture now = Shown();
                for (std::size_t b = 0; b < model.size(); ++b) {
                    std::vector<double>& values = model[b][step.written];
                    values.resize(static_cast<std::size_t>(std::max(Document.Blocks[b].Samples, 0)));
                    for (std::size_t k = 0; k < values.size(); ++k) values[k] = step.result(*beforeLast, b, k);
                }
                const std::string differences = Differences(model, now, step.written);
                EXPECT_EQ(differences, "") << "the result is not in the channel \"Data To:\" shows, or not only there";
                // The model takes the document's values where they agree: the
                // requantised codes, not the exact results.
                if (differences.empty()) model = now;
            }
            calc->cmdCancel->click();
        });
        window->mnuChCalc->trigger();
        EXPECT_TRUE(quilltest::WaitUntil([&] { return answered && !QApplication::activeModalWidget(); }, 20000));
        return next;
    }

    // A commit with the calculator closed; the channels show what they showed.
    void CommitStep(const WalkStep& step, const Picture& model) {
        const QString chart = File("walk.qmc");
        switch (step.act) {
        case Act::SaveAll: window->mnuSaveAll->trigger(); break;
        case Act::SaveChannel:
            ShowChannel(static_cast<std::int16_t>(step.written));
            ASSERT_EQ(Document.Graphs[Document.Header.CurGraph].Channel, step.written);
            window->mnuChSave->trigger();
            EXPECT_FALSE(ChannelHasCalculatedData(static_cast<std::int16_t>(step.written)));
            break;
        case Act::SaveAsYes:
            AnswerSave(chart);
            dialogs.AnswerMsgBox(IDYES);
            window->mnuSaveAs->trigger();
            break;
        case Act::SaveYes:
            if (window->DocFileName.size() < 5) AnswerSave(chart);
            dialogs.AnswerMsgBox(IDYES);
            window->mnuSave->trigger();
            break;
        case Act::SaveYesRefused: {
            if (window->DocFileName.size() < 5) AnswerSave(chart);
            dialogs.AnswerMsgBox(IDYES);
            dialogs.AnswerMsgBox(IDOK);  // the disk's refusal
            FileCallFailure failure(FileCall::Sync, EIO);
            window->mnuSave->trigger();
            ASSERT_NE(LastDialog(), nullptr);
            EXPECT_EQ(LastDialog()->Style, MB_OK | MB_ICONEXCLAMATION) << "the save was not refused";
            break;
        }
        default: break;
        }
        if (step.act != Act::SaveChannel) EXPECT_FALSE(HasCalculatedData());
        EXPECT_EQ(Differences(model, Shown()), "") << "the commit changed what a channel shows";
        if (step.act == Act::SaveYes || step.act == Act::SaveAsYes) {
            // The file holds every channel as shown.
            ASSERT_TRUE(LoadDocumentFile(chart));
            Picture saved(LoadDocument.Blocks.size());
            for (std::size_t b = 0; b < saved.size(); ++b) {
                const BlockRec& block = LoadDocument.Blocks[b];
                for (int c = 0; c < block.Columns; ++c) {
                    std::vector<double>& values = saved[b][block.ChannelOf[c]];
                    for (const PageRec& page : block.Pages)
                        for (std::int32_t k = 1; k <= page.Count; ++k)
                            values.push_back(page.Data(c, k) / static_cast<double>(block.Scale[c]) + block.Offset[c]);
                }
            }
            LoadDocument = DocumentRec{};
            EXPECT_EQ(Differences(model, saved), "") << "the saved file does not hold what the channels show";
        }
        // (A calculated copy reads another channel's column, which the check refuses.)
        if (!HasCalculatedData()) EXPECT_TRUE(Consistent());
    }
};

}  // namespace

// Calculations into recorded and new channels, refused texts and commits of
// every kind, accepted and refused, then Undo: Undo puts back exactly what
// every channel of every block held before the last calculation, or is not
// offered. What the channels hold is the walk's own record, from the results
// each step gives in the channel "Data To:" shows: a calculation that goes
// into another channel (an earlier one into Ch1 unseen) shows as that, and
// an Undo taking back only the last of two into Ch1 as a value left behind.
TEST_F(RecordCalculatorWalkTest, UndoPutsBackWhatTheChannelsHeldBeforeTheLastCalculation) {
    RecordBlock(PageSamples + 3000, 1);
    RecordBlock(2000, 2);
    RecordBlock(700, 3);
    ASSERT_EQ(adc.RecordList(), (std::vector<std::int16_t>{0, 1}));
    const Walk walks[] = {
        {"the walk that left Ch1 calculated",
         {Calc("Offset(Ch1;1)", 4, 4, Shifted(0, 1)), Refuse("Ch1 + Ch2 Ch3"), Calc("Offset(Ch1;1)", -1, 4, Shifted(0, 1)),
          Calc("Copy(Ch2)", 9, 9, Copied(1)), Undo, Commit(Act::SaveAll),
          Calc("Invert(Ch1)", 10, 10, Negated(0)), Commit(Act::SaveAsYes),
          Refuse("Ch1 + Ch2 Ch3", 5), Calc("Offset(Ch1;1;2)", -1, 5, Shifted(0, 1)), Refuse("Invert(Ch17)"),
          Refuse("Invert(Ch1))"), Refuse("Sinx(Ch1)"), Refuse("Offset(Ch1;1e999)"), Refuse(""), Undo, Undo,
          Calc("Offset(Ch1;1)", -1, 5, Shifted(0, 1)), Commit(Act::SaveYesRefused),
          Calc("Offset(Ch5;1)", 4, 4, Shifted(4, 1)), Undo, Commit(Act::SaveYes)}},
        {"a recorded channel recomputed, a copy of it, each saved on its own",
         {Calc("Copy(Ch1)", 8, 8, Copied(0)), Calc("Sin(Ch1)", 0, 0, Sine(0)), Calc("Ch9 + Ch2", -1, 8, Plus(8, 1)),
          Commit(Act::SaveChannel, 0), Undo, Calc("Offset(Ch1;1)", 0, 0, Shifted(0, 1)), Undo, Undo,
          Calc("Abs(Ch9)", 8, 8, Magnitude(8)), Undo, Commit(Act::SaveChannel, 8),
          Calc("Ch1 * Ch9", -1, 0, Times(0, 8)), Undo, Calc("Ch9 + Ch2", -1, 8, Plus(8, 1)), Undo}},
        {"new and recorded channels saved with Yes, one save refused",
         {Calc("Invert(Ch2)", 11, 11, Negated(1)), Calc("Ch2 * Ch12", -1, 1, Times(1, 11)), Commit(Act::SaveYesRefused),
          Undo, Calc("Offset(Ch12;2)", 11, 11, Shifted(11, 2)), Refuse("Ch2 Smooth Ch1"),
          Calc("Ch2 + Ch12", -1, 1, Plus(1, 11)), Undo, Commit(Act::SaveAsYes), Calc("Invert(Ch2)", 1, 1, Negated(1)),
          Commit(Act::SaveYes), Calc("Sin(Ch1)", 1, 1, Sine(0)), Undo, Commit(Act::SaveAll)}},
    };
    Picture model = Shown();
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.name);
        for (std::size_t i = 0; i < walk.steps.size();) {
            const WalkStep& step = walk.steps[i];
            if (step.act == Act::Calculate || step.act == Act::Refuse || step.act == Act::Undo) {
                i = InCalculator(walk.steps, i, model);
            } else {
                SCOPED_TRACE("step " + std::to_string(i + 1) + ": a commit");
                CommitStep(step, model);
                ++i;
            }
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

namespace {

TEST_F(RecordCalculatorTest, EmptyDocumentSaysNoData) {
    // Enabled only with blocks; the dispatcher refuses an empty document on its own as well.
    EXPECT_FALSE(window->mnuChCalc->isEnabled());
    window->Openers.Post(2, 1);
    QApplication::processEvents();
    ASSERT_NE(LastDialog(), nullptr);
    EXPECT_EQ(LastDialog()->Text, QStringLiteral("No data!"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
