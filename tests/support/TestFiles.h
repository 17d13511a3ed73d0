// Whole-file reads and writes for tests that compare bytes on disk.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace quilltest {

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every file of a folder, hidden ones too, by name with its bytes (as text
// gtest can show): a save the disk refused must leave the folder as it found
// it, with no file added.
inline std::map<std::string, std::string> FolderFiles(const QString& folder) {
    std::map<std::string, std::string> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        files[name.toStdString()] = ReadAll(dir.filePath(name)).toStdString();
    }
    return files;
}

}  // namespace quilltest
