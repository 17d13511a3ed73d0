/*
 * Keeps the processor-load source's single counter: opened on the default path, read as a value,
 * and swapped through the browser.
 */
#include "mSystem.h"

#include "dlgBrowseCounter.h"

bool OpenProcessorLoadSource(ProcessorLoadSource& source, QString* objectName) {
    source.CounterPath = PerfDefaultCounterPath();
    // A failed open closes the source, so reads return 0 until a counter opens.
    if (!source.Counter.Open(source.CounterPath)) {
        CloseProcessorLoadSource(source);
        return false;
    }
    CounterPathElements elements;
    // objectName stays untouched when the path cannot be split.
    if (objectName && PerfSplitCounterPath(source.CounterPath, &elements)) *objectName = elements.Object;
    return true;
}

void CloseProcessorLoadSource(ProcessorLoadSource& source) { source.Counter.Close(); }

double ReadProcessorLoadSource(ProcessorLoadSource& source) {
    if (!source.Counter.IsOpen() || !source.Counter.Collect()) return 0;
    return source.Counter.Value();
}

bool BrowseCounter(ProcessorLoadSource& source, const QString& caption, QString* objectName) {
    dlgBrowseCounter dialog(caption, PerfCounterPaths(), source.CounterPath);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QString path = dialog.CounterPath();
    if (path.isEmpty()) return false;
    // The choice is opened in a separate counter, so one that fails to open leaves the current
    // source in place.
    PerfCounter chosen;
    if (!chosen.Open(path)) return false;
    source.Counter = chosen;
    source.CounterPath = path;
    CounterPathElements elements;
    if (objectName && PerfSplitCounterPath(path, &elements)) *objectName = elements.Object;
    return true;
}
