// The one way a file written through QSaveFile is put in place of its target.
// QSaveFile::commit() writes out its buffer itself and renames the temporary
// file over the target even when that last write failed, so a save smaller
// than the buffer on a full disk would leave an empty file and report success.
#pragma once

class QSaveFile;
class QString;

// Writes out what `file` still holds in memory and, only when every byte was
// written, replaces the target with it; true when it did. Otherwise the
// temporary file goes and the target stays byte for byte as it was; `reason`
// gets the system's description of the failure and `code` its error number
// (0 when the system gave none).
bool FinishSaveFile(QSaveFile& file, QString* reason = nullptr, int* code = nullptr);
