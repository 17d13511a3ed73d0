// Feeds arbitrary bytes to the chart/setting-file reader: it must refuse or
// accept them without a crash, a sanitizer report or an unbounded allocation.
#include "DocFile.h"
#include "Document.h"
#include "DialogService.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

// Answers every message box at once, so nothing blocks or accumulates.
class Silent : public DialogHandler {
public:
    int MsgBox(const QString&, int, const QString&, QWidget*) override { return IDOK; }
    FileDialogAnswer FileDialog(const FileDialogRequest&) override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Silent silent;
    static DialogHandler* const previous = SetDialogHandler(&silent);
    (void)previous;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    LoadDocumentStream(buffer);
    return 0;
}
