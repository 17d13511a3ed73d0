// One named performance counter of this computer, read as a percentage:
// "\Processor(_Total)\% Processor Time", "\Processor(<n>)\% Processor Time",
// "\Memory\% Committed Bytes In Use", "\Paging File(_Total)\% Usage".
// Processor counters are delta based: each Collect measures the time since
// the previous one.
#pragma once

#include "PlatformApi.h"
#include "ProcessorTimes.h"

#include <QString>
#include <QStringList>

struct CounterPathElements {
    QString Object;
    QString Instance;  // empty when the object has no instances
    QString Counter;
};

// Every counter this computer offers, processors first (0 .. n-1, then _Total).
QUILL_PLATFORM_API QStringList PerfCounterPaths();
// The processor time of the first processor.
QUILL_PLATFORM_API QString PerfDefaultCounterPath();
// "\Object(Instance)\Counter" or "\Object\Counter"; false for anything else.
QUILL_PLATFORM_API bool PerfSplitCounterPath(const QString& path, CounterPathElements* elements);

class QUILL_PLATFORM_API PerfCounter {
public:
    // False (and the counter stays closed) for a path this computer does not offer.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return kind_ != Kind::None; }
    QString Path() const { return path_; }
    // Takes a new reading; false when it cannot be read.
    bool Collect();
    // Percent as of the last Collect; 0 before the first one that measured time.
    double Value() const { return value_; }

private:
    enum class Kind { None, Processor, Memory, Swap };
    Kind kind_ = Kind::None;
    int line_ = 0;  // /proc/stat entry of a processor counter
    QString path_;
    ProcessorTimes last_;
    double value_ = 0;
};
