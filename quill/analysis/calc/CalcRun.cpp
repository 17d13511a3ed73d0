/*
 * Carries out one formula on each selected block, in block order. Formulas in the Data category
 * whose names do not start with Shift only rewrite a channel's scale and offset and keep its
 * codes. All other formulas read values, evaluate them and re-quantise the result. Each path
 * returns an Outcome worked out without touching the document. RunFormula then makes the change
 * and keeps an undo copy inside the caller's Apply hook, and UndoCalculation later puts those
 * copies back.
 */
#include "CalcRun.h"

#include "CalcLog.h"
#include "BlockStore.h"
#include "CalcPoints.h"
#include "EvaluateFormula.h"
#include "Formats.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// Operators read the destination's values as their left operand.
bool TakesDestination(const QString& name) {
    // Built once on first use; names match exactly, case included.
    static const QStringList names{"+", "-", "*", "/", "^", "\\", "Mod", "<", "<=", ">", ">=", "=", "<>"};
    return names.contains(name);
}

// A zero scale cannot be divided by when values are decoded as y / Scale + Offset.
bool Usable(float scale, float offset) { return std::isfinite(scale) && scale != 0 && std::isfinite(offset); }

}  // namespace

CalcRun::Outcome CalcRun::ApplyScaleOffset(const ChannelFormula& f, std::int16_t b) {
    Outcome outcome;
    const BlockCache& block = Document.Caches[b];
    // The destination takes the source's points when they differ; the codes never change.
    const std::int16_t from = f.DstCh != f.SrcCh ? f.SrcCh : f.DstCh;
    ChannelCache result = block.Channels[from];
    const float v = f.FloatParam;
    float scale = result.Scale;
    float offset = result.Offset;
    if (f.Func == u"Invert") {
        // Negating both turns y/scale + offset into its negative.
        scale = -scale;
        offset = -offset;
    } else if (f.Func == u"ScaleUp") {
        // y/(scale/v) + offset*v = v*(y/scale + offset), so every value is multiplied by v.
        // ScaleDown below divides by v in the same way.
        scale = scale / v;
        offset = offset * v;
    } else if (f.Func == u"ScaleDown") {
        scale = scale * v;
        offset = offset / v;
    } else if (f.Func == u"Offset") {
        offset = offset + v;
    } else if (f.Func == u"OffsetMean" || f.Func == u"OffsetMax" || f.Func == u"OffsetMin") {
        const CodeSummary codes = SummariseCodes(b, from);
        // With no points the offset stays as it was.
        if (codes.Count > 0) {
            // Mean code. The offset then moves that code to value 0, since y/scale + offset = 0
            // when offset = -y/scale. For example, a mean code of 100 with scale 2 gives offset
            // -50.
            double code = codes.Sum / static_cast<double>(codes.Count);
            // The largest value is the largest code only for a positive scale.
            if (f.Func == u"OffsetMax") code = scale >= 0 ? codes.Max : codes.Min;
            if (f.Func == u"OffsetMin") code = scale >= 0 ? codes.Min : codes.Max;
            offset = static_cast<float>(-code / scale);
        }
    }
    // A refused block gets no Replace, so its document record stays and only the report names it.
    if (!Usable(scale, offset)) {
        outcome.NotFinite = true;
        return outcome;
    }
    result.Scale = scale;
    result.Offset = offset;
    result.Calculated = true;
    outcome.Replace = std::move(result);
    return outcome;
}

CalcRun::Outcome CalcRun::RecomputeChannel(const ChannelFormula& f, std::int16_t b) {
    Outcome outcome;
    const BlockCache& block = Document.Caches[b];
    const bool copied = !ChannelHasPoints(b, f.DstCh);
    // A destination the block lacks takes the source's place; an operator then has nothing to combine.
    // The copy is a result like Copy's: held by no column of its channel, it is saved only as calculated data.
    auto copy = [&] {
        outcome.Replace = block.Channels[f.SrcCh];
        outcome.Replace->Calculated = true;
    };
    // A type-1 formula on a missing destination is only a copy: there is no left operand to
    // combine.
    if (copied && f.FuncType == 1) {
        copy();
        return outcome;
    }
    const std::int32_t n = std::max(Document.Blocks[b].Samples, 0);
    // Every element is written below: the arrays kept from the last block are not cleared first.
    SourceValues.resize(static_cast<std::size_t>(n) + 1);
    ResultValues.resize(static_cast<std::size_t>(n) + 1);
    SourceValues[0] = ResultValues[0] = block.Rate;
    std::int64_t source = 0;
    std::int64_t result = 0;
    if (TakesDestination(f.Func)) {
        // Operators read source and destination in one shared pass; other functions read only the
        // source.
        std::tie(source, result) = ReadChannelValues(b, f.SrcCh, SourceValues, f.DstCh, ResultValues, &Columns);
    } else {
        source = ReadChannelValues(b, f.SrcCh, SourceValues, &Columns);
    }
    // Points a channel lacks read 0.
    std::fill(SourceValues.begin() + 1 + source, SourceValues.end(), 0.0f);
    std::fill(ResultValues.begin() + 1 + result, ResultValues.end(), 0.0f);

    // An empty block or a refused evaluation leaves an existing destination as it is.
    if (n < 1 || !EvaluateFormula(f, SourceValues, ResultValues)) {
        // A refused function still leaves the source's copy in a destination the block lacked.
        if (copied) copy();
        return outcome;
    }
    // Only the points 1 to n are checked; the Rate in index 0 is skipped.
    const ValueExtremes extremes = FindValueExtremes(std::span<const float>(ResultValues).subspan(1, static_cast<std::size_t>(n)));
    if (!extremes.Finite) {
        qCInfo(lcCalc) << FormulaText(f) << "gives values that are not finite";
        outcome.NotFinite = true;
        return outcome;
    }
    const float max = extremes.Max;
    const float min = extremes.Min;
    const double span = static_cast<double>(max) - min;
    // Spreads the range over about 64000 codes around the centre. For example, values 0 to 6.4
    // give scale 10000 and offset 3.2, so 0 maps to -32000 and 6.4 to 32000.
    float scale = span != 0 ? static_cast<float>(64000.0 / span) : 1000.0f;
    // A span too small for a float scale reads as constant.
    if (!std::isfinite(scale) || scale == 0) scale = 1000.0f;
    const auto offset = static_cast<float>((static_cast<double>(max) + min) / 2);
    CalculatedPoints points(b, f.DstCh, CalculatedPoints::AllWritten{});
    // The page path comes first; when the pages do not match the sample count, the flat buffer is
    // written instead.
    if (!WriteCalculatedPages(points, b, f.DstCh, ResultValues, scale, offset))
        WriteCalculatedPoints(points, ResultValues, scale, offset);
    outcome.Points = std::move(points);
    return outcome;
}

CalcRun::Report CalcRun::RunFormula(const ChannelFormula& formula, const std::vector<bool>& selected, Control* control,
                                    const Apply& apply) {
    Report report;
    // Without an Apply hook, each change runs at once on the calling thread.
    auto change = [&apply](const std::function<void()>& fn) {
        if (apply) {
            apply(fn);
        } else {
            fn();
        }
    };
    const std::int16_t d = formula.DstCh;
    const std::int16_t s = formula.SrcCh;
    // Only blocks that have a cache, a block record and a selection flag are visited.
    const auto blocks = static_cast<std::int16_t>(std::min({Document.Caches.size(), Document.Blocks.size(), selected.size()}));
    // The previous undo copies are dropped before any check, so a refused formula still empties
    // them.
    change([&] {
        UndoCaches.clear();
        UndoCaches.resize(Document.Caches.size());
    });
    if (d < 0 || d >= DocumentChannels || s < 0 || s >= DocumentChannels) return report;
    const bool scaleOffset =
        catalogue_.CategoryOf(formula.Func) == u"Data" && !formula.Func.startsWith(QStringLiteral("Shift"));
    // Progress per block is measured against all caches, not only the visited ones. For example, 4
    // caches give 25 per block.
    const float progressStep = blocks > 0 ? 100.0f / static_cast<float>(Document.Caches.size()) : 0.0f;

    for (std::int16_t b = 0; b < blocks; ++b) {
        if (control && control->Cancel.load()) {
            report.Cancelled = true;
            break;
        }
        // Unselected blocks, and blocks without source points, are skipped but still advance the
        // progress.
        if (selected[b] && ChannelHasPoints(b, s)) {
            if (control) control->Block = b;
            Outcome outcome = scaleOffset ? ApplyScaleOffset(formula, b) : RecomputeChannel(formula, b);
            if (outcome.NotFinite) report.NotFinite.push_back(b);
            if (outcome.Replace || outcome.Points) {
                change([&] {
                    if (outcome.Replace) {
                        // The record that ReplaceChannelCache returns is kept as this block's undo
                        // copy.
                        UndoCaches[b] = ReplaceChannelCache(b, d, std::move(*outcome.Replace));
                    } else {
                        // The current record is copied before Commit. If Commit fails, the copy is
                        // dropped and this block has nothing to undo.
                        UndoCaches[b] = Document.Caches[b].Channels[d];
                        if (!outcome.Points->Commit()) UndoCaches[b].reset();
                    }
                    // Points put back count as calculated data; a channel that had none has none to save.
                    if (UndoCaches[b]) UndoCaches[b]->Calculated = UndoCaches[b]->Samples > 0;
                });
            }
        }
        // floor((b + 1) * step), capped at 100 so float rounding cannot pass it.
        if (control) control->Percent = std::min(100, static_cast<int>(std::floor((b + 1) * progressStep)));
    }
    // The destination is recorded even when no block changed.
    change([&] { UndoChannel = d; });
    return report;
}

bool CalcRun::UndoCalculation() {
    // An out-of-range channel, including the -1 left by an earlier undo, is cleared and refused.
    if (UndoChannel < 0 || UndoChannel >= DocumentChannels) {
        UndoChannel = -1;
        return false;
    }
    const std::size_t blocks = std::min(UndoCaches.size(), Document.Caches.size());
    for (std::size_t b = 0; b < blocks; ++b) {
        if (!UndoCaches[b]) continue;
        // Only blocks with a saved record are put back, each record moved out, and the copies are
        // then cleared.
        ReplaceChannelCache(static_cast<std::int16_t>(b), UndoChannel, std::move(*UndoCaches[b]));
    }
    UndoCaches.clear();
    UndoChannel = -1;
    return true;
}

void CalcRun::KeepColumnsFor(const std::vector<ChannelFormula>& formulas) {
    // One bit for each channel any formula reads: every source, and the destination of each
    // operator.
    std::bitset<DocumentChannels> read;
    for (const ChannelFormula& f : formulas) {
        if (f.SrcCh >= 0 && f.SrcCh < DocumentChannels) read.set(static_cast<std::size_t>(f.SrcCh));
        if (TakesDestination(f.Func) && f.DstCh >= 0 && f.DstCh < DocumentChannels)
            read.set(static_cast<std::size_t>(f.DstCh));
    }
    // A single formula reads each channel once: a copy would only add a pass.
    Columns.Keep(formulas.size() > 1 ? read : std::bitset<DocumentChannels>{});
}

QString NotFiniteMessage(const std::vector<std::int16_t>& blocks) {
    QStringList numbers;
    // Blocks are shown 1-based, so blocks 0, 1 and 2 reach CompactNumberList as "1,2,3".
    for (std::int16_t b : blocks) numbers << QString::number(b + 1);
    return QStringLiteral("The result is not a finite number in block ") + CompactNumberList(numbers.join(u',')) +
           QStringLiteral("; the block is left unchanged.");
}
