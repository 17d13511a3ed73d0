// The one way a saved file replaces its target. The writer writes into a new
// file beside the target; only when every byte was written, synced and the
// file closed, each result checked, does it take the target's name. A network
// file system or a full quota may refuse the bytes only at sync or at close:
// then, as for any refused write, the target stays byte for byte as it was
// and nothing is left beside it.
#pragma once

#include <QString>

#include <functional>
#include <string>

class QIODevice;

struct SaveResult {
    bool Saved = false;
    // The error number of the system's refusal and its text; 0 and empty when
    // the writer gave up on its own (it then knows why).
    int Code = 0;
    QString Reason;

    explicit operator bool() const { return Saved; }
    // A refusal with the system's error number code and its text; 0 for a
    // writer that gave up on its own.
    static SaveResult Refusal(int code);
};

// The new file a save writes before it takes the name of the file it replaces.
struct ReplacementFile {
    int Fd = -1;          // open for writing; -1 when refused
    int Code = 0;         // the error number of the refusal
    std::string Written;  // its name, in the folder of Target
    QString Target;       // the file replaced: a symbolic link's target, so the link stays a link
};

// The rules every writer that replaces a file keeps, in one place: follows
// fileName's links to the file they name, refuses a file there that the
// process may not change (Code says why), and creates the new file beside
// it, with that file's permissions when it exists (refused when it cannot
// take them). The writer finishes it with FinishWrittenFile onto Target, or
// closes and removes it.
ReplacementFile CreateReplacementFile(const QString& fileName);

// Creates the file beside fileName, hands it to write and, when write returns
// true, finishes it in fileName's place (a symbolic link's target is the
// file replaced, and an existing file's permissions are kept).
SaveResult SaveFile(const QString& fileName, const std::function<bool(QIODevice&)>& write);
