// The tab-separated text of one exported block (the export dialog's request
// and the text it builds from the document's channel caches).
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// Export modes: every block to a file, the current block to the clipboard or
// a file, the selection to the clipboard or a file.
enum ExportModes : std::int16_t {
    ExportAllToFile = 1,
    ExportBlockToClipboard = 2,
    ExportBlockToFile = 3,
    ExportSelectionToClipboard = 4,
    ExportSelectionToFile = 5,
};

struct ExportJob {
    std::int16_t ExportMode = ExportAllToFile;
    QString Target;  // the file name, or "Clipboard"
    std::int16_t Block = 0;
    std::int16_t ChannelCount = 16;
    std::array<bool, 16> Selected{};
    std::int16_t FirstChannel = -1;  // the lowest selected channel
    bool WithInfo = true;
    bool WithHeading = true;
    bool WithTime = true;
    std::int16_t Reduction = 1;  // every Reduction-th sample, 1..1000
    float RowRate = 0;           // rows per second of the block being built
    std::int32_t ProgressTotal = 0;
};

// Called before each column pass with its status text ("Status: Block 1 -
// Channel 3"); the dialog shows it and moves its progress bar.
using ExportProgress = std::function<void(const QString& status)>;

// The block text of job.Block of the global Document: information lines,
// heading and rows as the job asks; sets job.RowRate. Never fails.
QString BuildExportText(ExportJob& job, const ExportProgress& progress = {});

// The same text in the ANSI code page, handed to write in parts of a few
// thousand rows as it is made (no whole text in memory). False as soon as
// write fails or cancelled() answers true between parts.
bool WriteExportText(ExportJob& job, const std::function<bool(const QByteArray&)>& write,
                     const ExportProgress& progress = {}, const std::function<bool()>& cancelled = {});
