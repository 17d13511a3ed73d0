// Import of recording files into LoadDocument as a new one-block document,
// and the text and sound imports this version refuses.
#pragma once

#include "DocFile.h"

#include <QIODevice>
#include <QString>

// Reads a binary recording file ("ABIN"); done when LoadDocument holds the
// imported document. A failure carries the one message the window shows.
FileResult ImportBinaryFile(const QString& FileName);

// The importer behind ImportBinaryFile, on any device positioned at the
// file's start; FileName names the file in messages and gives the title.
FileResult ImportBinaryStream(QIODevice& device, const QString& FileName);

// Refused in this version: not done, with "Unsupported in this version!".
FileResult ImportTextFile(const QString& FileName);
FileResult ImportSoundFile(const QString& FileName);
