// Import of recording files into LoadDocument as a new one-block document,
// and the text and sound imports this version refuses.
#pragma once

#include <QIODevice>
#include <QString>

// Reads a binary recording file ("ABIN"); true when LoadDocument holds the
// imported document. Every failure is reported in one message box.
bool ImportBinaryFile(QString& FileName);

// The importer behind ImportBinaryFile, on any device positioned at the
// file's start; FileName names the file in messages and gives the title.
bool ImportBinaryStream(QIODevice& device, const QString& FileName);

// Refused in this version: false after "Unsupported in this version!".
bool ImportTextFile(const QString& FileName);
bool ImportSoundFile(const QString& FileName);
