/*
 * Reads a document file on a worker thread through RunWithProgress while a delayed progress dialog
 * may appear, then either hands the result to LoadDocument or reports the failure. The delay and
 * both hooks live in function-local statics that the setters change and each load reads once at
 * its start. The worker fills the local document, message and read flag and raises an atomic byte
 * count, which the progress callback divides by the file size. When RunWithProgress returns false
 * the load counts as cancelled and no message is shown.
 */
#include "OpenProgress.h"

#include "CacheBuilder.h"
#include "DialogService.h"
#include "DocFile.h"
#include "Document.h"
#include "WorkerProgress.h"
#include "mMain.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <new>

namespace {

int& Delay() {
    static int delay = 500;
    return delay;
}

std::function<void(QProgressDialog&)>& Hook() {
    static std::function<void(QProgressDialog&)> hook;
    return hook;
}

std::function<void()>& WorkerHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void SetOpenProgressDelay(int milliseconds) { Delay() = milliseconds; }
void SetOpenProgressHook(std::function<void(QProgressDialog&)> hook) { Hook() = std::move(hook); }
void SetOpenWorkerHook(std::function<void()> hook) { WorkerHook() = std::move(hook); }

bool LoadDocumentWithProgress(const QString& FileName, QWidget* parent, LoadPurpose purpose) {
    std::atomic<qint64> bytes{0};
    DocumentRec document;
    QString message;
    bool read = false;
    // Copied before the worker starts, so a hook set while a read runs does not affect this load.
    const std::function<void()> workerHook = WorkerHook();
    // At least 1, so an empty or unreadable file never divides by zero; for example, 2,500 of
    // 10,000 bytes reads as 0.25.
    const double size = std::max<qint64>(QFileInfo(FileName).size(), 1);
    WorkerProgress how;
    how.Text = (purpose == LoadPurpose::Append ? QStringLiteral("Appending ") : QStringLiteral("Opening ")) +
               QFileInfo(FileName).fileName();
    how.Title = AppTitle;
    how.Parent = parent;
    how.DelayMs = Delay();
    how.Hook = Hook();
    const bool cancelled = !RunWithProgress(
        how,
        [&](const std::atomic<bool>& cancel) {
            if (workerHook) workerHook();
            try {
                read = ReadDocumentWithCaches(FileName, document, message, &cancel, &bytes);
            } catch (const std::bad_alloc&) {
                // The partly filled document is dropped, and the message makes the failure reach
                // the user like any other read error.
                document = DocumentRec{};
                read = false;
                message = QStringLiteral("Not enough memory to load the file!");
            }
        },
        // The summaries keep pace with the read: the bytes read are the progress.
        [&] { return bytes / size; });
    if (cancelled) {
        // Cancel shows no message, and the currently open document is left untouched.
        ClearLoadDocument();
        return false;
    }
    if (!read) {
        ClearLoadDocument();
        MsgBox(message, MB_OK | MB_ICONEXCLAMATION, AppTitle, parent);
        return false;
    }
    LoadDocument = std::move(document);
    return true;
}
