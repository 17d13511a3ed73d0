/*
 * Drives one recording against the global Driver and Document. StartRecording checks the driver
 * and picks the channels the graphs show plus a level trigger's channel. It then appends a fresh
 * block, sends channel flags, ranges and rate to the driver and reads back what it accepted, arms
 * the trigger and starts the driver. RecordTick, called on each poll, appends the acquired frames
 * and picks how the view updates. StopRecording stops the driver and collects the remaining
 * frames. The mismatch_ flag, set when a poll reports a data error, keeps StopRecording from
 * appending again.
 */
#include "RecordingControl.h"

#include "AppendAcquiredData.h"
#include "BlockStore.h"
#include "DialogService.h"
#include "Document.h"
#include "DocumentFormats.h"
#include "Formats.h"
#include "IADC.h"
#include "Trigger.h"
#include "mADC.h"
#include "mMain.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A failed query counts as not busy: only a successful call returning a nonzero VARIANT_BOOL means
// busy.
bool DriverBusy() {
    VARIANT_BOOL busy = VARIANT_FALSE;
    return SUCCEEDED(Driver->get_Busy(&busy)) && busy != VARIANT_FALSE;
}

// The driver's channel flags (one per converter channel).
std::vector<bool> ChannelFlags() {
    // Only the array's size is used, not its contents: bounds 0..15 give 16 false flags. If the
    // call fails or yields no array, ChannelsCount is used instead, and a negative count gives an
    // empty vector.
    SAFEARRAY* raw = nullptr;
    if (SUCCEEDED(Driver->get_Channels(&raw)) && raw) {
        SafeArrayPtr array(raw);
        // With high starting at -1, the size stays 0 if the bound calls leave both values
        // untouched.
        std::int32_t low = 0, high = -1;
        SafeArrayGetLBound(raw, 1, &low);
        SafeArrayGetUBound(raw, 1, &high);
        return std::vector<bool>(static_cast<std::size_t>(std::max(high - low + 1, 0)), false);
    }
    std::int16_t count = 0;
    Driver->get_ChannelsCount(&count);
    return std::vector<bool>(static_cast<std::size_t>(std::max<std::int16_t>(count, 0)), false);
}

void PutChannelFlags(const std::vector<bool>& flags) {
    // Builds a zero-based VT_BOOL vector with one entry per flag and passes the driver its
    // address. If creation fails, nothing is sent, and the array is destroyed after the call
    // returns.
    SAFEARRAY* array = SafeArrayCreateVector(VT_BOOL, 0, static_cast<ULONG>(flags.size()));
    if (!array) return;
    auto* values = static_cast<VARIANT_BOOL*>(array->pvData);
    for (std::size_t c = 0; c < flags.size(); ++c) values[c] = ToVariantBool(flags[c]);
    Driver->put_Channels(&array);
    SafeArrayDestroy(array);
}

}  // namespace

std::int32_t RecordingControl::PollIntervalFor(float rate) {
    // Zero, negative, NaN and infinite rates fall back to 20 ms, like fast rates. Example: 0.1 Hz
    // gives 10000 ms, halved to 5000, then 2500, then 1250, which is returned.
    if (!(rate > 0) || !std::isfinite(rate)) return 20;
    if (rate > 10.0f) return 20;
    std::int32_t i = NearestInt32(1000.0 / rate);
    while (i > 2000) i = NearestInt32(i / 2.0);
    return i;
}

void RecordingControl::DropNewBlock() {
    DocHeader& header = Document.Header;
    // Lowers BlockCount by one, never below zero, and shrinks Blocks and Caches to match so all
    // three stay the same length.
    header.BlockCount = static_cast<std::int16_t>(std::max(header.BlockCount - 1, 0));
    Document.Blocks.resize(header.BlockCount);
    Document.Caches.resize(header.BlockCount);
}

RecordingControl::StartResult RecordingControl::Refuse(const QString& text, int style, const QString& caption) {
    // Every refusal clears Recording and the trigger's waiting state before returning the message,
    // so the window always sees a stopped recorder.
    Recording = false;
    Trigger.Waiting = false;
    StartResult result;
    result.Refusal = {text, style, caption};
    return result;
}

RecordingControl::StartResult RecordingControl::StartRecording() {
    // In analysis mode or without a driver nothing happens: the default result reports not
    // started, with an empty Refusal of style 0.
    if (AnalysisMode || !Driver) return {};
    DocHeader& header = Document.Header;
    if (DriverBusy()) {
        return Refuse(QStringLiteral("Unable start recording!\r\n\"") + ADCInfo.Name + QStringLiteral("\" busy!"),
                      MB_ICONINFORMATION, AppTitle);
    }
    // The channels the graphs show, and a level trigger's channel.
    std::vector<bool> flags = ChannelFlags();
    // last is -1 when the driver reports no channels; every channel test below then fails and the
    // start ends in the no-channels refusal.
    const int last = static_cast<int>(flags.size()) - 1;
    bool chosen = false;
    // Only graphs counted by the header, the driver's flags and the graph list are read. A graph
    // whose channel lies outside the flags is skipped rather than failing the start.
    const int graphs = std::min<int>({header.GraphCount, static_cast<int>(flags.size()),
                                      static_cast<int>(Document.Graphs.size())});
    for (int g = 0; g < graphs; ++g) {
        const std::int16_t c = Document.Graphs[g].Channel;
        if (c >= 0 && c <= last) {
            flags[c] = true;
            chosen = true;
        }
    }
    // A level trigger's channel is recorded even when no graph shows it. It must be valid both for
    // the ADC info's channel count and for the driver's flags.
    if (Trigger.StartSource == 2 && Trigger.TrigChannel >= 0 && Trigger.TrigChannel < ADCInfo.ChannelCount &&
        Trigger.TrigChannel <= last) {
        flags[Trigger.TrigChannel] = true;
        chosen = true;
    }
    if (!chosen) return Refuse(QStringLiteral("No ADC channels selected!"), MB_ICONEXCLAMATION, AppTitle);
    // The recording's block, last (the count is 16-bit: a full document takes no more).
    if (header.BlockCount >= MaxBlocks)
        return Refuse(QStringLiteral("The document cannot hold more blocks!"), MB_ICONEXCLAMATION, AppTitle);
    // The block is appended only here. Refusals above therefore need no DropNewBlock, and every
    // refusal below calls it.
    header.BlockCount = static_cast<std::int16_t>(header.BlockCount + 1);
    StatusBlock = static_cast<std::int16_t>(header.BlockCount - 1);
    Document.Blocks.resize(header.BlockCount);
    Document.Caches.resize(header.BlockCount);
    Document.Blocks[StatusBlock] = BlockRec{};
    Document.Caches[StatusBlock] = BlockCache{};
    PutChannelFlags(flags);
    // lastRange is the highest valid range index given the list's lower bound. With lower bound 0
    // and 4 ranges it is 3, so a stored index 5 is reset to 0 before sending.
    const int lastRange = ADCInfo.RangesLowerBound + static_cast<int>(ADCInfo.Ranges.size()) - 1;
    const int channels = std::min<int>(last + 1, static_cast<int>(Document.Channels.size()));
    for (std::int16_t c = 0; c < channels; ++c) {
        ChannelRec& channel = Document.Channels[c];
        if (channel.RangeIndex > lastRange) channel.RangeIndex = 0;
        std::int16_t range = channel.RangeIndex;
        // The driver's status for this call is not checked; the range it actually accepted is read
        // back below.
        Driver->put_ChannelRange(&c, &range);
    }
    // The rate the driver really uses.
    float rate = header.Rate;
    Driver->put_Rate(&rate);
    float actual = 0;
    // A failed read counts as rate 0, which drops the new block and refuses the start.
    if (FAILED(Driver->get_Rate(&actual))) actual = 0;
    ADCInfo.Rate = actual;
    if (!(actual > 0) || !std::isfinite(actual)) {
        DropNewBlock();
        return Refuse(QStringLiteral("The ADC reports no valid sampling rate!"), MB_ICONEXCLAMATION, AppTitle);
    }
    // Each channel's range, unit scale and name as the driver has them now.
    if (static_cast<int>(ADCInfo.Channels.size()) < channels) ADCInfo.Channels.resize(channels);
    for (std::int16_t c = 0; c < channels; ++c) {
        std::int16_t range = 0;
        // The range read back replaces the document's index. A failed unit-scale read becomes 0,
        // and a failed name read keeps the old name.
        Driver->get_ChannelRange(&c, &range);
        Document.Channels[c].RangeIndex = range;
        std::int32_t unitScale = 0;
        if (FAILED(Driver->get_ChannelUnitScale(&c, &unitScale))) unitScale = 0;
        ADCInfo.Channels[c].UnitScale = static_cast<float>(unitScale);
        BSTR name = nullptr;
        if (SUCCEEDED(Driver->get_ChannelName(&c, &name))) ADCInfo.Channels[c].Name = TakeText(name);
    }
    // Only recorded channels matter; an unrecorded channel with unit scale 0 is allowed. The
    // message numbers channels from 1, so index 2 shows as 3.
    for (std::int16_t c = 0; c < channels; ++c) {
        if (flags[c] && ADCInfo.Channels[c].UnitScale == 0) {
            DropNewBlock();
            return Refuse(QStringLiteral("Unit scale of channel %1 \"%2\" is 0!").arg(c + 1).arg(ADCInfo.Channels[c].Name),
                          MB_ICONEXCLAMATION, AppTitle);
        }
    }
    // The block is filled from what the driver reported, with the title and note from
    // NextBlockTitle and NextBlockNote. Samples, columns and pages start at 0, and the cache
    // copies the rate.
    BlockRec& block = Document.Blocks[StatusBlock];
    block.Tag = {'A', 'D', 'B', 'l'};
    block.Samples = 0;
    block.Rate = ADCInfo.Rate;
    block.Bits = ADCInfo.Bits;
    block.ADCName = ADCInfo.Name;
    block.Title = NextBlockTitle;
    block.Note = NextBlockNote;
    block.Columns = 0;
    block.PageCount = 0;
    BlockCache& cache = Document.Caches[StatusBlock];
    cache.Rate = block.Rate;
    cache.Samples = 0;
    QString error;
    // Arming uses the driver's actual rate; if it fails, the error text it writes becomes the
    // refusal message.
    if (!ArmTrigger(ADCInfo.Rate, &error)) {
        DropNewBlock();
        return Refuse(error, MB_ICONEXCLAMATION, AppTitle);
    }
    WaitTrigger = Trigger.Waiting;
    // The poll interval follows the block rate: 2 Hz gives 500 ms, and anything above 10 Hz gives
    // 20.
    PollInterval = PollIntervalFor(block.Rate);
    // The first poll finds its page made.
    PrepareBlockPage(static_cast<int>(std::count(flags.begin(), flags.end(), true)));
    // mismatch_ is cleared before the driver starts, so a previous recording's data error cannot
    // stop this recording's final frames from being taken at stop.
    mismatch_ = false;
    VARIANT_BOOL started = VARIANT_FALSE;
    // A failed call counts as a refusal by the driver. The driver's LastError text, or empty if it
    // cannot be read, becomes the message, with the ADC name as caption.
    if (FAILED(Driver->StartRecord(&started))) started = VARIANT_FALSE;
    if (started == VARIANT_FALSE) {
        BSTR text = nullptr;
        const QString reason = SUCCEEDED(Driver->get_LastError(&text)) ? TakeText(text) : QString();
        DropNewBlock();
        return Refuse(reason, MB_ICONEXCLAMATION, ADCInfo.Name);
    }
    // Recording is set only after the driver confirms; RecordTick does nothing until then.
    Recording = true;
    StartResult result;
    result.Started = true;
    return result;
}

RecordingControl::TickResult RecordingControl::RecordTick() {
    TickResult result;
    if (!Recording) return result;
    // The last block's sample count before the append lets the tick tell growth from a count that
    // went down.
    const std::int32_t before = Document.Blocks.empty() ? 0 : Document.Blocks.back().Samples;
    const AcquiredDataNote note = AppendAcquiredData();
    result.Appended = note.Appended;
    result.WaitText = note.WaitText;
    result.Error = note.Error;
    // A data error sets the mismatch, so StopRecording will not read from the driver again.
    if (!note.Error.isEmpty()) mismatch_ = true;
    // The poll's end is the recording's end.
    if (note.Stopped) Recording = false;
    // When data arrived, the last block's geometry grows first, then one of three view updates is
    // chosen. A sample count that went down (500 before, 300 after) forces a full redraw. A Fixed
    // Chart with a scroll range above 20 only updates the scroll range. Otherwise the view follows
    // the newest data.
    if (result.Appended >= 1) {
        view_.GrowLastBlock();
        const std::int32_t after = Document.Blocks.back().Samples;
        if (after < before) {
            view_.UpdateTimeScroll(false);
            result.View = TickView::Redraw;
        } else if (view_.FixedChart && view_.ScrollRange > 20) {
            view_.UpdateTimeScroll(false);
            result.View = TickView::ScrollRange;
        } else {
            view_.FollowEnd();
            result.View = TickView::Follow;
        }
    }
    // Stop is true whenever the poll ended the recording, even if nothing was appended.
    result.Stop = !Recording;
    return result;
}

RecordingControl::StopResult RecordingControl::StopRecording() {
    StopResult result;
    DocHeader& header = Document.Header;
    // The block is taken as the last one, so it is -1 when the document has no blocks. That skips
    // the final append and makes Keep false.
    StatusBlock = static_cast<std::int16_t>(header.BlockCount - 1);
    Recording = false;
    if (Driver) {
        Driver->StopRecord();
        // The frames the driver collected since the last poll belong to the recording.
        if (!mismatch_ && StatusBlock >= 0) {
            result.Error = AppendAcquiredData().Error;
        }
    }
    // Trigger, waiting flag and mismatch are cleared whether or not a driver exists, ready for the
    // next start.
    Trigger.Waiting = false;
    WaitTrigger = false;
    mismatch_ = false;
    result.Block = StatusBlock;
    result.Keep = StatusBlock >= 0 && StatusBlock < static_cast<int>(Document.Blocks.size()) &&
                  Document.Blocks[StatusBlock].Samples >= 2;
    // The document is marked modified even when the block is reported for deletion.
    Modified = true;
    return result;
}

RecordingControl::RecordStatus RecordingControl::StatusOf(std::int16_t block, std::int32_t n) {
    RecordStatus status;
    // An out-of-range block, n below 1, fewer than n samples or no pages give a status with Shown
    // false and nothing else set.
    if (block < 0 || block >= static_cast<int>(Document.Blocks.size()) || n < 1) return status;
    const BlockRec& rec = Document.Blocks[block];
    if (rec.Samples < n || rec.PageCount < 1) return status;
    status.Shown = true;
    // Frame n counts from 1, so the elapsed time covers n - 1 samples.
    status.Elapsed = FormatDuration(n - 1, block);
    const std::int32_t p = PageOfSample(block, n);
    const std::int32_t k = IndexInPage(block, p, n);
    const PageRec& page = Document.Blocks[block].Pages[p];
    for (int j = 0; j < rec.Columns && j < page.Data.Columns(); ++j) {
        // Each raw value is divided by its column's scale and shifted by its offset: raw 2048,
        // scale 1024 and offset -1 give 1. Columns are limited by both the block's count and the
        // page's data.
        const float v = page.Data(j, k) / rec.Scale[j] + rec.Offset[j];
        status.Lines << QStringLiteral("Ch%1: \t").arg(rec.ChannelOf[j] + 1) + FormatVolts(v);
    }
    status.Footer = QStringLiteral("\r\nStart:\t") + LongTimeText(DateTimeFromDate(rec.Start).time()) +
                    QStringLiteral("\r\nRate:\t") + FormatRate(rec.Rate) + QStringLiteral("\r\nSamples: ") +
                    QString::number(rec.Samples) + QStringLiteral("\r\n");
    return status;
}
