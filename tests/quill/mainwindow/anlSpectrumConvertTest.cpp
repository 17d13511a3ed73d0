// Convert to Block from the spectrum window into a main window's document:
// the spectrum becomes a new block behind the recorded one, the current
// block, and the document is modified.
#include "DocumentWindow.h"

#include "ChannelPoints.h"
#include "anlSpectrum.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>

namespace {

class anlSpectrumConvertTest : public DocumentWindow {};

}  // namespace

TEST_F(anlSpectrumConvertTest, SpectrumBecomesTheCurrentBlock) {
    RecordBlock(1500, 1);
    ASSERT_EQ(Document.Header.BlockCount, 1);
    Modified = false;
    Document.Header.CurGraph = 1;  // the graph of channel 1

    anlSpectrum spectrum(nullptr, [this] { window->BlocksAppend(); });
    ASSERT_EQ(spectrum.cboFFT->currentText(), QStringLiteral("1024"));
    spectrum.mnuConvert->trigger();

    ASSERT_EQ(Document.Header.BlockCount, 2);
    EXPECT_TRUE(Modified);
    EXPECT_EQ(Document.Header.CurBlock, 1);
    EXPECT_EQ(window->lstBlocks->count(), 2);
    EXPECT_TRUE(LoadDocument.Blocks.empty());
    const BlockRec& block = Document.Blocks[1];
    EXPECT_EQ(block.Title, QStringLiteral("Spectrum"));
    EXPECT_EQ(block.Samples, 512);
    EXPECT_EQ(Document.Header.TotalSamples, 1500 + 512);
    EXPECT_EQ(block.ChannelOf, std::vector<std::int16_t>{1});
    // The new block reads back as the plotted amplitudes in volts.
    const ChannelPoints points(1, 1);
    ASSERT_EQ(points.Samples(), 512);
    EXPECT_EQ(points.Y(1), 0);
    for (std::int32_t k = 2; k <= 512; ++k)
        ASSERT_FLOAT_EQ(points.Y(k) / points.Scale() + points.Offset(), spectrum.Data.Amplitude(1, k - 1)) << k;
    EXPECT_TRUE(Consistent());

    // Again: one more block; the window keeps its own spectra.
    spectrum.mnuConvert->trigger();
    EXPECT_EQ(Document.Header.BlockCount, 3);
    EXPECT_EQ(spectrum.Data.ViewBlock, 0);
}
