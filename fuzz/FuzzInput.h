// What every reader's fuzz target shares: message boxes answered at once (so
// nothing blocks or accumulates), the readers' refusal logging off (millions
// of lines that slow the run and bury its report), and the input bytes as a
// read-only stream.
#pragma once

#include "DialogService.h"

#include <QBuffer>
#include <QByteArray>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

namespace fuzz {

class Silent : public DialogHandler {
public:
    int MsgBox(const QString&, int, const QString&, QWidget*) override { return IDOK; }
    FileDialogAnswer FileDialog(const FileDialogRequest&) override { return {}; }
};

// Runs read(stream) over the bytes with every dialog answered silently.
template <typename Reader>
void ReadBytes(const std::uint8_t* data, std::size_t size, Reader read) {
    static Silent silent;
    static const bool quiet = [] {
        SetDialogHandler(&silent);
        QLoggingCategory::setFilterRules(QStringLiteral("quill.*=false"));
        return true;
    }();
    (void)quiet;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    read(buffer);
}

}  // namespace fuzz
