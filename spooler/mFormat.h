// Spooler's value texts for its status labels: byte counts, rates, numbers
// and durations (its own variants, not the main program's).
#pragma once

#include <QString>

#include <cstdint>

namespace spooler {

QString FormatByteSize(std::int64_t bytes);
QString FormatRateHz(float rate);
QString FormatNumber(float x);
QString FormatSeconds(float t);

}  // namespace spooler
