/*
 * Holds the zoom view's whole state: block, per-channel data, division and time steps, plot
 * geometry, baseline shift and the models of both scroll bars. Load resets everything for a block
 * and picks the channel; LoadChannel opens a channel's points once and caches its volt range.
 * Update*Scroll derive a bar's settings from the view, while ScaleScrolled and TimeScrolled derive
 * the view from the bar, so the two stay in step in either direction.
 */
#include "anlZoomState.h"

#include "Formats.h"
#include "GDIutils.h"

#include <algorithm>
#include <cmath>
#include <limits>

// NaN gives 0 and values beyond int32 saturate; halves go to the even neighbour, so 2.5 gives 2
// and 3.5 gives 4.
std::int32_t ZoomRound(double value) {
    if (std::isnan(value)) return 0;
    const double r = RoundHalfEven(value);
    if (r >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (r <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

namespace {

std::int32_t Limit(std::int32_t value, std::int32_t bound) { return std::clamp(value, -bound, bound); }

float VoltsOfCode(std::int32_t code, float scale, float offset) { return static_cast<float>(code) / scale + offset; }

}  // namespace

// Volts divide each code by CodeScale, so a zero or non-finite scale counts as having no values.
bool ZoomChannelData::HasValues() const { return Points && CodeScale != 0 && std::isfinite(CodeScale); }

float ZoomChannelData::Volts(std::int32_t sample) const {
    // No values or a sample outside 1..PointCount reads as 0 V.
    if (!HasValues() || sample < 1 || sample > PointCount) return 0;
    return VoltsOfCode(Points->Y(sample), CodeScale, CodeOffset);
}

std::int32_t ZoomChannelData::ReadVolts(std::int32_t first, std::int32_t count, std::vector<float>& out) const {
    out.clear();
    if (!HasValues() || count <= 0 || first < 1 || first > PointCount) return 0;
    // The count is trimmed to what is left: first 990, count 20, 1000 points gives 11; the result
    // is what Read delivered, and out has that length.
    count = std::min(count, PointCount - first + 1);
    codes_.resize(static_cast<std::size_t>(count));
    const std::int32_t read = Points->Read(first, count, codes_.data());
    out.resize(static_cast<std::size_t>(read));
    for (std::int32_t i = 0; i < read; ++i) out[i] = VoltsOfCode(codes_[i], CodeScale, CodeOffset);
    return read;
}

bool ZoomState::Load(std::int16_t block, std::int16_t channel) {
    ViewBlock = block;
    // ViewBlock is set even when the block is rejected, and the rest of the state is then left as
    // it was.
    if (block < 0 || block >= static_cast<int>(Document.Blocks.size()) || block >= static_cast<int>(Document.Caches.size()))
        return false;
    const BlockCache& cache = Document.Caches[block];
    ViewRate = cache.Rate;
    ViewSamples = cache.Samples;
    ViewChannel = channel;
    // An invalid or empty channel falls back to the first with samples; if none has any,
    // ViewChannel becomes 0, nothing is loaded and Load returns false.
    if (channel < 0 || channel > 15 || cache.Channels[channel].Samples == 0) {
        ViewChannel = -1;
        for (std::int16_t c = 0; c < 16; ++c) {
            if (cache.Channels[c].Samples > 0) {
                ViewChannel = c;
                break;
            }
        }
    }
    // Every channel's data is reset, dropping points opened for the previous block, and takes its
    // colour from the document.
    for (std::int16_t c = 0; c < 16; ++c) {
        Channels[c] = ZoomChannelData{};
        if (c < static_cast<int>(Document.Channels.size())) Channels[c].ColorIndex = Document.Channels[c].Color;
    }
    const bool found = ViewChannel >= 0;
    if (!found) ViewChannel = 0;
    // The channel's stored division index is clamped, and VoltsPerDivision set, by the
    // ChangeDivision(0) below.
    DivStep = ViewChannel < static_cast<int>(Document.Channels.size()) ? Document.Channels[ViewChannel].DivIndex : 0;
    TimeStep = 0;
    PixelsPerSample = ScaleSteps[18];
    if (found) LoadChannel(ViewChannel);
    ChangeDivision(0);
    return found;
}

void ZoomState::LoadChannel(std::int16_t channel) {
    // Masking keeps any channel number inside the 16 entries.
    ZoomChannelData& d = Channels[static_cast<std::size_t>(channel & 15)];
    if (d.Loaded) return;
    d.Points.emplace(ViewBlock, channel);
    d.PointCount = d.Points->Samples();
    d.CodeScale = d.Points->Scale();
    d.CodeOffset = d.Points->Offset();
    d.MinValue = d.MaxValue = 0;
    if (d.HasValues() && d.PointCount > 0) {
        std::int32_t lo = 0;
        std::int32_t hi = 0;
        d.Points->Range(1, d.PointCount, lo, hi);
        d.MinValue = VoltsOfCode(lo, d.CodeScale, d.CodeOffset);
        d.MaxValue = VoltsOfCode(hi, d.CodeScale, d.CodeOffset);
        if (d.MinValue > d.MaxValue) std::swap(d.MinValue, d.MaxValue);  // codes per volt below 0
    }
    d.Loaded = true;
}

void ZoomState::ChangeDivision(std::int32_t step) {
    DivStep = static_cast<std::int16_t>(std::clamp<std::int32_t>(DivStep + step, 0, LastDivStep));
    // ScaleSteps holds millivolts: an entry of 500 gives 0.5 V a division.
    VoltsPerDivision = static_cast<float>(ScaleSteps[DivStep]) / 1000.0f;
}

void ZoomState::SetTimeStep(std::int16_t step) {
    TimeStep = std::clamp<std::int16_t>(step, 0, LastTimeStep);
    // Time step 0 reads the same entry Load uses for 1:1, and each step above reads one entry
    // earlier.
    PixelsPerSample = ScaleSteps[LastDivStep - TimeStep];
}

void ZoomState::ShiftBaseline(float delta) { BaselineShift = ZoomRound(static_cast<double>(BaselineShift) + delta); }

void ZoomState::UpdateScaleScroll(bool keepPosition) {
    const ZoomChannelData& d = Shown();
    const float m = std::max(std::fabs(d.MinValue), std::fabs(d.MaxValue));
    // Pixels from the zero line to the largest magnitude: 2 V at 0.5 V a division gives 160.
    HalfRange = ZoomRound(40.0 * m / VoltsPerDivision);
    if (PlotHeight / 2 < HalfRange) {
        const std::int32_t max = ScaleBar.Max;
        const std::int64_t product = static_cast<std::int64_t>(max) * PlotHeight;
        // Page size in proportion to the plot against the range, in 64 bits: Max 1000, height 300
        // and HalfRange 600 give 500.
        std::int32_t page = ZoomRound(static_cast<double>(product) / HalfRange);
        page = std::clamp(page, 1, 32767);
        ScaleBar.LargeChange = page;
        ScaleBar.Enabled = true;
        BaselineShift = Limit(BaselineShift, HalfRange);
        if (keepPosition) {
            const float q = static_cast<float>(static_cast<double>(BaselineShift) / HalfRange);
            // Shifting up, a positive BaselineShift, gives a negative bar value.
            ScaleBar.Value = ZoomRound(-static_cast<double>(max) * q);
        }
    } else {
        ScaleBar.Enabled = false;
        // When the curve fits, the baseline may still move up to half the plot height either way.
        HalfRange = PlotHeight / 2;
        BaselineShift = Limit(BaselineShift, HalfRange);
    }
}

void ZoomState::UpdateTimeScroll(bool keepPosition) {
    const double visible = Visible();
    // With the whole block visible the bar is off and ViewStart is left unchanged.
    if (!(visible < ViewSamples)) {
        TimeBar.Enabled = false;
        return;
    }
    const double range = ViewSamples - visible;
    const double shown = static_cast<double>(PlotWidth) / (static_cast<double>(PixelsPerSample) * ViewSamples);
    // Bar values are capped at 32767, so a longer range is mapped to it as a fraction.
    if (range >= 32768) {
        TimeBar.Max = 32767;
        TimeBar.LargeChange = std::clamp(ZoomRound(32767 * shown), 0, 32767);
    } else {
        TimeBar.Max = std::clamp(ZoomRound(range), 0, 32767);
        // Example: 1000 samples with 200 visible and a shown fraction of 0.2 give Max 800 and
        // LargeChange 320.
        TimeBar.LargeChange = std::clamp(ZoomRound(2.0 * TimeBar.Max * shown), 0, 32767);
    }
    TimeBar.SmallChange = 1;
    // In 64 bits: ViewStart x Max passes 32 bits in a long block.
    if (keepPosition) TimeBar.Value = ZoomRound(static_cast<double>(static_cast<std::int64_t>(ViewStart) * TimeBar.Max) / range);
    // The value is clamped even when keepPosition is false and the old value stands.
    TimeBar.Value = std::clamp(TimeBar.Value, TimeBar.Min, TimeBar.Max);
    TimeBar.Enabled = true;
}

void ZoomState::ScaleScrolled() {
    const float q = static_cast<float>(static_cast<double>(ScaleBar.Value) / ScaleBar.Max);
    // The inverse of the mapping in UpdateScaleScroll.
    BaselineShift = ZoomRound(static_cast<double>(q) * -HalfRange);
}

void ZoomState::TimeScrolled() {
    // The bar's value maps linearly onto starts 0..ViewSamples - Visible; a bar with Max 0 leaves
    // ViewStart unchanged.
    if (TimeBar.Max > 0) ViewStart = ZoomRound((ViewSamples - Visible()) * TimeBar.Value / TimeBar.Max);
    KeepViewInBlock();
}

void ZoomState::GraphResized(std::int32_t width, std::int32_t height) {
    PlotWidth = width;
    PlotHeight = height;
    PlotCentre = ZoomRound(height / 2.0);
    // The bar is rebuilt keeping its old value, and the start is then derived from that value.
    UpdateTimeScroll(false);
    TimeScrolled();
}

void ZoomState::KeepViewInBlock() {
    // A graph wider than what is left of the block would start before it.
    ViewStart = std::clamp(ViewStart, 0, std::max(ViewSamples - 1, 0));
}

bool ZoomState::DragTime(std::int32_t x) {
    // A pointer moved left advances the view by whole samples.
    const std::int32_t d = ZoomRound(static_cast<double>(DragStart - x) / PixelsPerSample);
    const std::int64_t start = static_cast<std::int64_t>(ViewStart) + d;
    // A drag that would pass either end moves nothing, not even part of the way.
    if (d == 0 || start < 0 || start > ViewSamples - Visible()) return false;
    ViewStart = static_cast<std::int32_t>(start);
    UpdateTimeScroll(true);
    // Only the pixels used are consumed: at 5 pixels a sample, DragStart 100 and x 88 move 2
    // samples and leave DragStart at 90.
    DragStart -= d * PixelsPerSample;
    return true;
}

bool ZoomState::StepLeft() {
    if (ViewStart <= 0) return false;
    --ViewStart;
    UpdateTimeScroll(true);
    return true;
}

bool ZoomState::StepRight() {
    if (!(ViewStart < ViewSamples - Visible())) return false;
    ++ViewStart;
    UpdateTimeScroll(true);
    return true;
}

void ZoomState::PullBackBaseline() {
    const double half = PlotHeight / 2.0;
    // Applies only when the shift exceeds both the range and half the plot: height 300, HalfRange
    // 100 and shift 200 give 149.
    if (BaselineShift > HalfRange && BaselineShift > half) BaselineShift = ZoomRound(half - 1);
    if (BaselineShift < -HalfRange && BaselineShift < -half) BaselineShift = ZoomRound(1 - half);
}
