// Chart files (".qmc": the whole document) and setting files (".qms": the
// header, graphs and channel records alone), and the "txt" save route.
#pragma once

#include <QIODevice>
#include <QLoggingCategory>
#include <QString>

#include <atomic>
#include <functional>

// The document readers' diagnostics: which check refused a file, and where.
Q_DECLARE_LOGGING_CATEGORY(lcDocFile)

// What a file routine did: done, or not done with the message the window
// shows (text and caption); no text when there is nothing to tell (too few
// samples, a declined export).
struct FileResult {
    bool Done = false;
    QString Message;
    QString Caption;
    explicit operator bool() const { return Done; }
    static FileResult Success() { return {true, {}, {}}; }
    static FileResult Failure(const QString& message = {}, const QString& caption = {}) {
        return {false, message, caption};
    }
};

// Writes the current Document by the file name's extension ("qmc", "qms",
// "txt"); done when the file was written. The previous file of that name is
// replaced only by a complete new one. A chart commits the calculated data
// into their channels first when commitCalculated is set. Shows nothing.
FileResult SaveDocumentFile(const QString& FileName, bool commitCalculated = false);

// True when saving FileName asks first whether the calculated data go into
// their channels (a chart of the current Document that holds some).
bool SaveAsksAboutCalculatedData(const QString& FileName);

// Reads a chart or setting file into LoadDocument; true when it holds a
// valid document (a setting leaves its Blocks empty). Document is untouched.
bool LoadDocumentFile(const QString& FileName);

// The reader behind LoadDocumentFile, on any device positioned at the
// header; reports its failures as LoadDocumentFile does.
bool LoadDocumentStream(QIODevice& device);

// Told, on the reading thread, of each block page of the document being read
// as soon as it is in memory, so that work on it can start meanwhile.
class PageReadObserver {
public:
    virtual ~PageReadObserver() = default;
    // Page `page` of block `block` is read; it stays as it is until BeforePack.
    virtual void PageRead(std::size_t block, std::int32_t page) = 0;
    // The block's pages are packed next: nothing may use them until BlockRead.
    virtual void BeforePack(std::size_t block) = 0;
    // The block is complete; moved when packing put its frames into new pages.
    virtual void BlockRead(std::size_t block, bool moved) = 0;
    // The read failed or was cancelled: everything read is dropped next.
    virtual void ReadFailed() = 0;
};

struct DocumentRec;
// The reader without any window, safe on a worker thread: true with the
// document in `document`; false with the text LoadDocumentFile would show in
// `message` (empty when cancel was set). bytesRead follows the read.
bool ReadDocumentFile(const QString& FileName, DocumentRec& document, QString& message,
                      const std::atomic<bool>* cancel = nullptr, std::atomic<qint64>* bytesRead = nullptr,
                      PageReadObserver* observer = nullptr);

// The text export that the "txt" branch hands the file name to (the export
// dialog's SaveAll): true when the user confirmed and the file was written.
using TextExportFunction = std::function<bool(QString& FileName)>;
void SetTextExport(TextExportFunction exporter);
