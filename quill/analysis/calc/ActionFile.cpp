/*
 * Reads and writes action files: a 4-byte magic, three 16-bit version numbers, a 16-bit formula
 * count, then each formula's fields in the order RecordFields gives. RecordFields is shared by
 * ByteReader and ByteWriter, so both directions use one field order. ReadActionFile fills a local
 * vector and moves it into actions only after every record has been read and has passed
 * CheckFormula; each refusal is logged under lcCalc and sets the user's message. SaveActionFile
 * writes version 1.1.0 through SaveFile.
 */
#include "ActionFile.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "CalcCatalogue.h"
#include "CalcLog.h"
#include "SaveFile.h"
#include "mMain.h"

#include <QFile>

#include <array>
#include <limits>

namespace {

constexpr std::array<char, 4> Magic{'Q', 'M', 'A', '\0'};
// Length, Func, channels, type, values, Reserved length: the least a record takes.
constexpr qint64 MinRecordBytes = 18;

QString FormatMessage() { return QStringLiteral("Incorrect file format!"); }

// A formula record's fields in file order, read and written alike.
template <typename Stream, typename Formula>
void RecordFields(Stream& stream, Formula& f) {
    stream.Text(f.Func);
    stream.I16(f.DstCh);
    stream.I16(f.SrcCh);
    stream.I16(f.FuncType);
    stream.I32(f.IntParam);
    stream.F32(f.FloatParam);
    stream.Text(f.Reserved);
}

// The system's description of what went wrong with the file.
QString ErrorText(const QFileDevice& file) { return file.errorString(); }

}  // namespace

bool ReadActionFile(QIODevice& device, const CalcCatalogue& catalogue, std::vector<ChannelFormula>& actions,
                    QString& message) {
    ByteReader in(device);
    std::array<char, 4> magic{};
    std::int16_t major = 0, minor = 0, revision = 0, count = 0;
    // A read that ends early is refused the same as a wrong magic.
    if (!in.Bytes(magic.data(), 4) || magic != Magic) {
        qCInfo(lcCalc) << "action file refused: no action-file magic";
        message = FormatMessage();
        return false;
    }
    in.I16(major);
    in.I16(minor);
    in.I16(revision);
    in.I16(count);
    if (!in.Ok()) {
        qCInfo(lcCalc) << "action file refused: header cut short";
        message = FormatMessage();
        return false;
    }
    // Only the major number is checked: a major of 1 or less is accepted whatever the minor and
    // revision.
    if (major > 1) {
        qCInfo(lcCalc) << "action file refused: version" << major;
        message = QStringLiteral("This file required new version of ") + AppTitle + u'!';
        return false;
    }
    if (count < 1) {
        qCInfo(lcCalc) << "action file refused: formula count" << count;
        message = QStringLiteral("No match formuls in the file!");
        return false;
    }
    // Checked before allocating, so a large count in a small file is refused at once; e.g. 100
    // records need at least 1800 bytes.
    if (!in.Need(count * MinRecordBytes)) {
        qCInfo(lcCalc) << "action file refused:" << count << "records cannot fit in the file";
        message = FormatMessage();
        return false;
    }
    // Records go into a local vector so that a refusal leaves the caller's actions unchanged.
    std::vector<ChannelFormula> read(static_cast<std::size_t>(count));
    for (std::int16_t i = 0; i < count; ++i) {
        RecordFields(in, read[i]);
        if (!in.Ok()) {
            qCInfo(lcCalc) << "action file refused: record" << i + 1 << "cut short";
            message = FormatMessage();
            return false;
        }
        FormulaRefusal refusal;
        // Each record meets the same catalogue check as a typed formula; the first refusal ends
        // the read with its message.
        if (!CheckFormula(catalogue, read[i], &refusal)) {
            qCInfo(lcCalc) << "action file refused: record" << i + 1 << refusal.Message;
            message = refusal.Message;
            return false;
        }
    }
    actions = std::move(read);
    return true;
}

bool LoadActionFile(const QString& path, const CalcCatalogue& catalogue, std::vector<ChannelFormula>& actions,
                    QString& message) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message = ErrorText(file);
        return false;
    }
    return ReadActionFile(file, catalogue, actions, message);
}

bool SaveActionFile(const QString& path, const std::vector<ChannelFormula>& actions, QString& message) {
    // The count is a 16-bit field.
    if (actions.empty() || actions.size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
        message = QStringLiteral("Too many actions to save!");
        return false;
    }
    QString failure;
    const SaveResult saved = SaveFile(path, [&](QIODevice& file) {
        ByteWriter out(file);
        out.Bytes(Magic.data(), 4);
        // Version 1.1.0, whose major of 1 ReadActionFile accepts.
        out.I16(1);
        out.I16(1);
        out.I16(0);
        out.I16(static_cast<std::int16_t>(actions.size()));
        for (const ChannelFormula& f : actions) RecordFields(out, f);
        // The writer's failure text is taken inside the callback, for the case where SaveFile
        // gives no reason of its own.
        failure = out.Failure();
        return out.Ok();
    });
    // With Code set, SaveFile's own Reason is the message; otherwise it is the text the writer
    // gave.
    if (!saved) message = saved.Code ? saved.Reason : failure;
    return bool(saved);
}
