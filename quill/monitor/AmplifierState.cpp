/*
 * Holds the live monitor's model apart from its widgets. It keeps a copy of the channel records, a
 * zero-line shift per channel, a two-page sweep of converter codes, and the running smoothed,
 * largest and smallest codes. It also keeps the scale that turns codes into pixels and volts.
 * ChangeScale must run after the division, the bit count or the unit scale changes, so that
 * HalfRange follows. AddReading takes one code at a time and says how much of the readout to
 * refresh.
 */
#include "AmplifierState.h"

#include "Formats.h"
#include "GDIutils.h"
#include "NumberPattern.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// This is the highest index of ScaleSteps that the division index may take. Indices are clamped to
// 0 to 18.
constexpr std::int32_t kLastDivision = 18;

// Nearest integer, halves to even, held within 32 bits (a shift computed from
// a tiny scale must not overflow).
std::int32_t Nearest(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = RoundHalfEven(value);
    return static_cast<std::int32_t>(std::clamp(rounded, double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}

}  // namespace

AmplifierState::AmplifierState() {
    for (SweepPage& page : Sweep.Pages) {
        // Entry k has x = k - 1. Sweeps use entries 1 to Count, so SweepLength + 1 entries are
        // needed.
        page.Points.resize(std::size_t(SweepLength) + 1);
        for (std::size_t k = 0; k < page.Points.size(); ++k) page.Points[k] = QPoint(int(k) - 1, 0);
    }
}

void AmplifierState::Reset(const std::vector<ChannelRec>& channels, std::uint8_t bits) {
    LocalChannels = channels;
    // With no records, one default record is added, so that Channel 0 and Local() stay valid.
    if (LocalChannels.empty()) LocalChannels.resize(1);
    ZeroShift.assign(LocalChannels.size(), 0);
    Bits = bits;
    Channel = 0;
    ClearSweep();
}

void AmplifierState::ClearSweep() {
    SmoothCode = MaxCode = MinCode = 0;
    Sweep.Samples = 0;
    for (SweepPage& page : Sweep.Pages) page.Count = 0;
}

AmplifierState::Refresh AmplifierState::AddReading(std::int16_t code) {
    SweepPage& current = Sweep.Pages[0];
    SweepPage& previous = Sweep.Pages[1];
    // When page 0 is full it becomes page 1. The new page starts at its index 1 with the old last
    // point, and the new code goes to index 2, so the trace stays continuous.
    if (current.Count >= SweepLength) {
        // The new sweep starts where the old one ended.
        std::copy(current.Points.begin() + 1, current.Points.begin() + current.Count + 1, previous.Points.begin() + 1);
        previous.Count = current.Count;
        current.Points[1].setY(current.Points[std::size_t(current.Count)].y());
        current.Count = 2;
        // Under auto-scale the extremes restart from the finished sweep. Otherwise they keep
        // growing across sweeps.
        if (AutoScale) ScanSweepExtremes();
        ReadingsChanged = true;
    } else {
        ++current.Count;
    }
    current.Points[std::size_t(current.Count)].setY(code);

    // Count is 1 only for the first reading after ClearSweep, which seeds all three codes.
    if (current.Count == 1) {
        SmoothCode = MaxCode = MinCode = code;
        ReadingsChanged = true;
    } else {
        if (code > MaxCode) {
            MaxCode = code;
            ReadingsChanged = true;
        }
        if (code < MinCode) {
            MinCode = code;
            ReadingsChanged = true;
        }
    }
    // The smoothed code moves 10% toward each reading. For example, 100 followed by a reading of
    // 200 gives (900 + 200) / 10 = 110.
    SmoothCode = Nearest((9.0 * SmoothCode + code) / 10.0);

    // The readouts refresh only on every tenth point: all of them if an extreme changed since the
    // last refresh, otherwise only the voltage.
    if (current.Count % 10 != 0) return Refresh::Nothing;
    if (!ReadingsChanged) return Refresh::Voltage;
    ReadingsChanged = false;
    return Refresh::AllReadouts;
}

void AmplifierState::ChangeScale(std::int32_t delta) {
    ChannelRec& channel = Local();
    channel.DivIndex = std::int16_t(std::clamp<std::int32_t>(channel.DivIndex + delta, 0, kLastDivision));
    VoltsPerDiv = float(ScaleSteps[std::size_t(channel.DivIndex)] / 1000.0);
    // The converter's full code range in pixels plus half a graph; without a
    // unit scale there is no code range to show.
    const double codes = std::ldexp(1.0, Bits) * DivisionPixels;
    // HalfRange is the full code range of 2^Bits codes in pixels at the current division, plus
    // half a graph. For example, when Scale × VoltsPerDiv is 2^Bits, it equals DivisionPixels +
    // GraphHeight / 2.
    HalfRange = HasScale() ? Nearest(codes / (double(Sweep.Scale) * VoltsPerDiv) + GraphHeight / 2.0)
                           : GraphHeight / 2;
}

void AmplifierState::ScanSweepExtremes() {
    // These start values lie outside any 16-bit code. If the previous page is empty, they stay as
    // they are.
    MinCode = 65536;
    MaxCode = -65536;
    const SweepPage& previous = Sweep.Pages[1];
    for (std::int32_t k = 1; k <= previous.Count; ++k) {
        const std::int32_t y = previous.Points[std::size_t(k)].y();
        if (y > MaxCode) MaxCode = y;
        if (y < MinCode) MinCode = y;
    }
}

void AmplifierState::FitScaleToSweep() {
    if (!HasScale()) return;
    const double span = double(MaxCode) - MinCode;
    // A flat sweep, with a span of 0, keeps the division as it is.
    if (span != 0) {
        // Wanted is the volts per division that fit the span into 4.5 divisions. For example, a
        // span of 900 codes with Scale 100 wants 2 V.
        const double wanted = span / (double(Sweep.Scale) * 4.5);
        // The finest step that still holds the span; none large enough keeps
        // the division, and the shift below is then computed for the division
        // that is drawn, not for the wider one wanted, so the middle of the
        // span still lands on the centre row.
        for (std::int32_t i = kLastDivision; i >= 0; --i) {
            if (ScaleSteps[std::size_t(i)] / 1000.0 >= wanted) {
                Local().DivIndex = std::int16_t(i);
                break;
            }
        }
        VoltsPerDiv = float(ScaleSteps[std::size_t(Local().DivIndex)] / 1000.0);
    }
    const double mid = RoundHalfEven((MinCode + span / 2.0) * Sign);
    // The shift puts the middle of the span, after sign and offset, on the centre row.
    // ChangeScale(0) then recomputes HalfRange for the division.
    Shift() = Nearest(DivisionPixels / double(VoltsPerDiv) * (mid + Offset()) / double(Sweep.Scale));
    ChangeScale(0);
}

void AmplifierState::ShiftOffset(double delta) { Shift() = Nearest(Shift() + delta); }

// Keeps the zero line within the range the scroll bar can show.
void AmplifierState::ClampShift() { Shift() = std::clamp(Shift(), -HalfRange, HalfRange); }

bool AmplifierState::HasScale() const { return std::isfinite(Sweep.Scale) && Sweep.Scale != 0; }

// The sign is applied to the code before the offset is added, the same way as in the trace
// mapping.
double AmplifierState::Volts(double code) const { return (code * Sign + Offset()) / double(Sweep.Scale); }

QString AmplifierState::VoltageText() const {
    return QStringLiteral("Voltage: ") + (HasScale() ? FormatVolts(float(Volts(SmoothCode))) : QStringLiteral("-"));
}

// Inverted, the smallest code is the largest value: Max stays the larger one.
QString AmplifierState::MaxText() const {
    if (!HasScale()) return QStringLiteral("Max: -");
    const double volts = Sign == 1 ? (MaxCode + Offset()) / double(Sweep.Scale)
                                   : -(MinCode - Offset()) / double(Sweep.Scale);
    return QStringLiteral("Max: ") + FormatVolts(float(volts));
}

QString AmplifierState::MinText() const {
    if (!HasScale()) return QStringLiteral("Min: -");
    const double volts = Sign == 1 ? (MinCode + Offset()) / double(Sweep.Scale)
                                   : -(MaxCode - Offset()) / double(Sweep.Scale);
    return QStringLiteral("Min: ") + FormatVolts(float(volts));
}

// For example, 12 bits gives a slider maximum of 2047 and a step of 512. The step is never below
// 1.
std::int32_t AmplifierState::SliderMaximum() const { return Nearest(std::ldexp(1.0, Bits - 1) - 1); }

std::int32_t AmplifierState::SliderStep() const { return std::max(1, Nearest(std::ldexp(1.0, Bits - 3))); }

QString AmplifierState::OffsetText(std::int32_t slider, bool unit) const {
    if (!HasScale()) return unit ? QStringLiteral("- V") : QStringLiteral("-");
    // The slider holds the negated offset in codes, so its value is negated back before it is
    // shown in volts.
    const QString number = PatternNumber(-double(slider) / double(Sweep.Scale), 1, 4);
    return unit ? number + QStringLiteral(" V") : number;
}

std::int32_t AmplifierState::SliderValueOfText(const QString& text) const {
    const double volts = LeadingNumber(text);
    // Without a unit scale, any text maps to 0.
    const double codes = HasScale() ? -volts * double(Sweep.Scale) : 0.0;
    const std::int32_t limit = SliderMaximum();
    return std::clamp(Nearest(codes), -limit, limit);
}

double AmplifierState::CodesPerPixel() const { return double(VoltsPerDiv) * double(Sweep.Scale) / DivisionPixels; }

// Gives the graph row of a code, using the same shift, centre, sign and offset as the transform in
// DrawTrace.
double AmplifierState::RowOfCode(double code) const {
    return Shift() + CentreY - (code * Sign + Offset()) / CodesPerPixel();
}

// Reads only the leading number of the text after commas become points. For example, "1,5 V" gives
// 1.5, and "1,234.5" gives 1.234. Text with no match, or a value that is not finite, gives 0.
double LeadingNumber(const QString& text) {
    // A point is the decimal separator whatever the locale says.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    QString plain = text;
    plain.replace(u',', u'.');
    const QRegularExpressionMatch match = number.match(plain);
    if (!match.hasMatch()) return 0;
    bool ok = false;
    const double value = match.captured(0).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}
