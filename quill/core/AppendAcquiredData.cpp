#include "AppendAcquiredData.h"

#include "BlockStore.h"
#include "Document.h"
#include "Formats.h"
#include "IADC.h"
#include "Trigger.h"
#include "mADC.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The driver's InputData array: rows (list positions) by frames 0..m, row
// fastest; frame 0 holds the channel numbers.
struct FrameArray {
    SafeArrayPtr array;
    const std::int16_t* codes = nullptr;
    std::int32_t rows = 0;
    std::int32_t frames = 0;  // m: frames 1..m

    std::int16_t operator()(std::int32_t row, std::int32_t frame) const { return codes[frame * rows + row]; }
    const std::int16_t* Frame(std::int32_t frame) const { return codes + static_cast<std::size_t>(frame) * rows; }
};

const QString kMismatch = QStringLiteral("ADC data do not match the recording!");

// False when the driver handed over something that is not a 2-D array of
// 16-bit codes counted from 0; a missing array is an empty poll.
bool TakeInputData(FrameArray& out) {
    SAFEARRAY* raw = nullptr;
    if (FAILED(Driver->get_InputData(&raw)) || !raw) return true;
    out.array.reset(raw);
    VARTYPE vt = VT_EMPTY;
    std::int32_t low1 = -1, low2 = -1, high1 = -1, high2 = -1;
    if (SafeArrayGetDim(raw) != 2 || FAILED(SafeArrayGetVartype(raw, &vt)) || vt != VT_I2 ||
        FAILED(SafeArrayGetLBound(raw, 1, &low1)) || FAILED(SafeArrayGetLBound(raw, 2, &low2)) ||
        FAILED(SafeArrayGetUBound(raw, 1, &high1)) || FAILED(SafeArrayGetUBound(raw, 2, &high2)))
        return false;
    if (low1 != 0 || low2 != 0) return false;
    out.rows = high1 + 1;
    out.frames = high2;
    out.codes = static_cast<const std::int16_t*>(raw->pvData);
    return out.frames < 1 || (out.rows >= 1 && out.codes);
}

// The array's rows against the block: the block's columns once it has data,
// else converter channels the description knows, with a usable unit scale.
bool RowsFit(const FrameArray& data, const BlockRec& block) {
    if (block.PageCount >= 1) {
        if (data.rows != block.Columns || static_cast<int>(block.ChannelOf.size()) != data.rows) return false;
        for (std::int32_t r = 0; r < data.rows; ++r) {
            if (data(r, 0) != block.ChannelOf[r]) return false;
        }
        for (const PageRec& page : block.Pages) {
            if (page.Data.Columns() != data.rows) return false;
        }
        return true;
    }
    if (data.rows > DocumentChannels) return false;
    for (std::int32_t r = 0; r < data.rows; ++r) {
        const std::int16_t ch = data(r, 0);
        if (ch < 0 || ch >= DocumentChannels || ch >= static_cast<int>(ADCInfo.Channels.size()) ||
            ch >= static_cast<int>(Document.Channels.size()))
            return false;
        if (!(ADCInfo.Channels[ch].UnitScale != 0)) return false;
    }
    return true;
}

AcquiredDataNote& Stop(AcquiredDataNote& note, const QString& why) {
    note.Stopped = true;
    note.Error = why;
    return note;
}

// First data of the block: its columns, scales, offsets, first page and start.
void OpenBlockData(BlockRec& block, const FrameArray& data) {
    const std::int32_t rows = data.rows;
    block.Columns = static_cast<std::int16_t>(rows);
    block.ChannelOf.assign(rows, 0);
    block.Scale.assign(rows, 0.0f);
    block.Offset.assign(rows, 0.0f);
    PageRec page;
    page.Tag = {'A', 'D', 'P', 't'};
    page.Count = 0;
    page.Data = TakeBlockPage(rows);
    for (std::int32_t c = 0; c < rows; ++c) {
        const std::int16_t ch = data(c, 0);
        const float unitScale = ADCInfo.Channels[ch].UnitScale;
        const ChannelRec& channel = Document.Channels[ch];
        block.ChannelOf[c] = ch;
        block.Scale[c] = channel.Gain != 0 ? unitScale * channel.Gain : unitScale;
        block.Offset[c] = channel.Offset / unitScale;
        page.Data(c, 0) = ch;
    }
    block.Pages.clear();
    block.Pages.push_back(std::move(page));
    block.PageCount = 1;
    block.PageStarts.assign(1, 0);
    block.Samples = 0;
    block.Start = DateFromDateTime(QDateTime::currentDateTime());
}

}  // namespace

AcquiredDataNote AppendAcquiredData() {
    AcquiredDataNote note;
    if (!Driver || Document.Blocks.empty() || Document.Caches.size() != Document.Blocks.size())
        return Stop(note, QString());
    const auto b = static_cast<std::int16_t>(Document.Blocks.size() - 1);
    BlockRec& block = Document.Blocks[b];

    // The data; none: the recording ends when the driver has stopped.
    FrameArray data;
    if (!TakeInputData(data)) return Stop(note, kMismatch);
    const std::int32_t m = data.frames;
    if (m < 1) {
        VARIANT_BOOL busy = VARIANT_FALSE;
        if (FAILED(Driver->get_Busy(&busy)) || busy == VARIANT_FALSE) note.Stopped = true;
        return note;
    }
    if (!RowsFit(data, block)) return Stop(note, kMismatch);

    // The frames that belong to the recording: first .. first + count - 1.
    std::int64_t first = 1;
    std::int64_t count = m;
    if (Trigger.Waiting && Trigger.StartSource == 1) {
        if (StartCounter + m < Trigger.StartDelay) {
            StartCounter += m;
            if (ADCInfo.Rate > 0)
                note.WaitText = FormatSeconds(static_cast<double>(Trigger.StartDelay - StartCounter) / ADCInfo.Rate);
            return note;
        }
        first = std::max<std::int64_t>(Trigger.StartDelay - StartCounter, 1);
        count = m - first + 1;
        Trigger.Waiting = false;
    } else if (Trigger.Waiting && Trigger.StartSource == 2) {
        std::int32_t r = 0;
        while (r < data.rows && data(r, 0) != Trigger.TrigChannel) ++r;
        if (r == data.rows) {
            Trigger.Waiting = false;
        } else {
            std::int32_t fired = 0;
            for (std::int32_t k = 1; k <= m; ++k) {
                const std::int32_t v = data(r, k);
                const bool fires = Trigger.Slope == 1 ? (v <= Trigger.Level && Trigger.Previous > Trigger.Level)
                                                      : (v >= Trigger.Level && Trigger.Previous < Trigger.Level);
                if (fires) {
                    fired = k;
                    break;
                }
                Trigger.Previous = v;
            }
            if (fired == 0) {
                StartCounter += m;
                return note;
            }
            Trigger.Waiting = false;
            // The recording begins with the frame before the crossing when this poll has it.
            first = fired > 1 ? fired - 1 : 1;
            count = m - first + 1;
        }
    }

    // Count the frames seen; a counted stop takes only what it still needs.
    StartCounter += m;
    if (Trigger.StopSource > 0 && BlockCounter + count > Trigger.StopCount)
        count = std::max<std::int64_t>(static_cast<std::int64_t>(Trigger.StopCount) - BlockCounter, 0);
    // Sample totals are 32-bit: a document that cannot take more ends the recording.
    const std::int64_t room = std::numeric_limits<std::int32_t>::max() - static_cast<std::int64_t>(Document.Header.TotalSamples);
    bool full = false;
    if (count > room) {
        count = std::max<std::int64_t>(room, 0);
        full = true;
    }

    // First data of the block.
    std::int32_t p = 0;
    if (block.PageCount < 1 || block.Pages.empty()) {
        OpenBlockData(block, data);
    } else {
        p = block.PageCount - 1;
    }

    // Whole runs of frames into the pages; a page that becomes full is
    // followed at once by a new empty one.
    const std::size_t frameBytes = sizeof(std::int16_t) * data.rows;
    std::int32_t appended = 0;
    auto copy = [&](std::int32_t page, std::int32_t n) {
        PageRec& target = Document.Blocks[b].Pages[page];
        if (target.Data.LastSlot() < PageSamples) target.Data.ResizeSlots(PageSamples);
        std::memcpy(target.Data.Frame(target.Count + 1), data.Frame(static_cast<std::int32_t>(first)), frameBytes * n);
        target.Count += n;
        Document.Blocks[b].Samples += n;
        appended += n;
        first += n;
        count -= n;
    };
    while (Document.Blocks[b].Pages[p].Count + count >= PageSamples) {
        const std::int32_t take = PageSamples - Document.Blocks[b].Pages[p].Count;
        if (take > 0) copy(p, take);
        AddBlockPage();
        ++p;
    }
    if (count > 0) copy(p, static_cast<std::int32_t>(count));

    // Totals, the channels' caches and the stop conditions follow the new frames.
    BlockRec& filled = Document.Blocks[b];
    BlockCounter += appended;
    Document.Header.TotalSamples += appended;
    for (std::int32_t c = 0; c < filled.Columns; ++c) {
        bool fullLoad = false;
        ReloadChannelCache(b, filled.ChannelOf[c], fullLoad);
    }
    Document.Caches[b].Samples = filled.Samples;
    PrepareBlockPage();
    note.Appended = appended;
    if (Trigger.StopSource > 0 && BlockCounter >= Trigger.StopCount) note.Stopped = true;
    if (full) Stop(note, QStringLiteral("The document cannot hold more samples!"));
    return note;
}
