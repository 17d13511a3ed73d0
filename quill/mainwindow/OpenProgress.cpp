#include "OpenProgress.h"

#include "CacheBuilder.h"
#include "DialogService.h"
#include "DocFile.h"
#include "Document.h"
#include "mMain.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <new>
#include <thread>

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
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::atomic<qint64> bytes{0};
    DocumentRec document;
    QString message;
    bool read = false;
    // The worker has the document to itself until it is done; the window
    // thread only watches the counters.
    const std::function<void()> workerHook = WorkerHook();
    std::thread worker([&] {
        if (workerHook) workerHook();
        try {
            read = ReadDocumentWithCaches(FileName, document, message, &cancel, &bytes);
        } catch (const std::bad_alloc&) {
            document = DocumentRec{};
            read = false;
            message = QStringLiteral("Not enough memory to load the file!");
        }
        done = true;
    });

    const double size = std::max<qint64>(QFileInfo(FileName).size(), 1);
    const QString doing = purpose == LoadPurpose::Append ? QStringLiteral("Appending ") : QStringLiteral("Opening ");
    QProgressDialog progress(doing + QFileInfo(FileName).fileName(), QStringLiteral("Cancel"), 0, 1000, parent);
    progress.setWindowTitle(AppTitle);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(Delay());
    progress.setValue(0);
    QObject::connect(&progress, &QProgressDialog::canceled, [&cancel] { cancel = true; });
    if (Hook()) Hook()(progress);
    if (progress.wasCanceled()) cancel = true;
    if (!done) {
        QEventLoop loop;
        QTimer timer;
        timer.setInterval(15);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // The summaries keep pace with the read: the bytes read are the progress.
            progress.setValue(static_cast<int>(1000 * std::min(bytes / size, 1.0)));
            if (progress.wasCanceled()) cancel = true;
            if (done) loop.quit();
        });
        timer.start();
        if (!done) loop.exec();
    }
    worker.join();
    // Closing the dialog would report a cancel of its own.
    const bool cancelled = cancel || progress.wasCanceled();
    progress.disconnect();
    progress.close();
    if (cancelled) {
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
