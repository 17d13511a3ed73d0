/*
 * Reads and writes channel caches page by page. In each page, Points holds the real points at
 * indices 1..Count and index 0 is a join point to the page before. ReadChannelValues and
 * WriteCalculatedPoints walk the same page order with a running index k from 1, so values read out
 * can be written back to the same points after calculation. SummariseCodes gives the raw code
 * totals over the loaded pages.
 */
#include "CalcPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Count is limited to the last index the vector has, so points[1..result] stays inside it; e.g.
// Count 600 with 513 entries gives 512.
std::int32_t PointCount(const PageCache& page) {
    return std::clamp<std::int32_t>(page.Count, 0, static_cast<std::int32_t>(page.Points.size()) - 1);
}

std::int32_t Pages(const ChannelCache& cache) {
    return std::clamp<std::int32_t>(cache.PagesLoaded, 0, static_cast<std::int32_t>(cache.Pages.size()));
}

}  // namespace

bool ChannelHasPoints(const ChannelCache& cache) { return cache.PagesLoaded >= 1 && !cache.Pages.empty(); }

std::int64_t ReadChannelValues(const ChannelCache& cache, std::span<float> out) {
    const double scale = cache.Scale;
    const double offset = cache.Offset;
    // k starts at 1 because out[0] is left unused; with out of size 1001, at most 1000 values are
    // written.
    std::int64_t k = 1;
    const auto end = static_cast<std::int64_t>(out.size());
    for (std::int32_t p = 0; p < Pages(cache) && k < end; ++p) {
        const PageCache& page = cache.Pages[p];
        // The page is cut short when out runs out: with 30 slots left and 512 points, only 30 are
        // read.
        const std::int32_t count = std::min<std::int64_t>(PointCount(page), end - k);
        const QPoint* points = page.Points.data();
        for (std::int32_t i = 1; i <= count; ++i) out[k++] = static_cast<float>(points[i].y() / scale + offset);
    }
    return k - 1;
}

CodeSummary SummariseCodes(const ChannelCache& cache) {
    CodeSummary summary;
    // Starting at the opposite extremes lets the first code set both; with no points they are
    // reset to 0 below.
    summary.Min = std::numeric_limits<std::int32_t>::max();
    summary.Max = std::numeric_limits<std::int32_t>::min();
    for (std::int32_t p = 0; p < Pages(cache); ++p) {
        const PageCache& page = cache.Pages[p];
        const std::int32_t count = PointCount(page);
        // Each page is summed in 64-bit integers and added to the double total once, keeping the
        // page sum exact.
        std::int64_t sum = 0;
        for (std::int32_t i = 1; i <= count; ++i) {
            const std::int32_t y = page.Points[i].y();
            sum += y;
            summary.Min = std::min(summary.Min, y);
            summary.Max = std::max(summary.Max, y);
        }
        summary.Sum += static_cast<double>(sum);
        summary.Count += count;
    }
    if (summary.Count == 0) summary.Min = summary.Max = 0;
    return summary;
}

void WriteCalculatedPoints(ChannelCache& cache, std::span<const float> values, float scale, float offset) {
    std::int64_t k = 1;
    const auto end = static_cast<std::int64_t>(values.size());
    const std::int32_t pages = Pages(cache);
    for (std::int32_t p = 0; p < pages; ++p) {
        PageCache& page = cache.Pages[p];
        // Once values are used up count is 0, so later pages keep their codes and only their join
        // point is renewed.
        const std::int32_t count = std::min<std::int64_t>(PointCount(page), std::max<std::int64_t>(end - k, 0));
        QPoint* points = page.Points.data();
        for (std::int32_t i = 1; i <= count; ++i) {
            // The inverse of the read: with offset 1 and scale 1000, a value of 1.25 gives code
            // 250.
            const double code = (static_cast<double>(values[k++]) - offset) * scale;
            points[i].setY(static_cast<int>(std::nearbyint(code)));
        }
        // Point 0 joins the page to the one before (page 0: to its own first point).
        if (page.Points.size() > 1) {
            if (p == 0) {
                points[0] = QPoint(0, points[1].y());
            } else {
                const PageCache& before = cache.Pages[p - 1];
                // Page p-1 was written earlier in this loop, so its last point already holds the
                // new code.
                points[0].setY(before.Points[PointCount(before)].y());
            }
        }
    }
    // Scale and Offset are stored so a later ReadChannelValues turns the new codes back into these
    // values.
    cache.Scale = scale;
    cache.Offset = offset;
    cache.Calculated = true;
}
