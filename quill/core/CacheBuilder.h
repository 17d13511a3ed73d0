// The caches and min/max summaries of every block of a document just read,
// made on the thread pool before the document is shown. The tasks touch only
// that document, which nothing else uses meanwhile.
#pragma once

#include "Document.h"

#include <QString>

#include <atomic>
#include <cstdint>

// Fills document.Caches for every block (as ReloadBlockCaches does) and
// returns true; false, with Caches emptied, once cancel is set. pagesDone,
// when given, counts the pages summarised; PagesToSummarise is its end.
bool BuildDocumentCaches(DocumentRec& document, const std::atomic<bool>* cancel = nullptr,
                         std::atomic<std::int64_t>* pagesDone = nullptr);
std::int64_t PagesToSummarise(const DocumentRec& document);

// Reads a chart or setting file as ReadDocumentFile does and makes the caches
// as BuildDocumentCaches does, each page summarised on the pool while the
// pages after it are read. False, with no caches, as ReadDocumentFile fails,
// once cancel is set, or without the memory for the caches.
bool ReadDocumentWithCaches(const QString& FileName, DocumentRec& document, QString& message,
                            const std::atomic<bool>* cancel = nullptr, std::atomic<qint64>* bytesRead = nullptr,
                            std::atomic<std::int64_t>* pagesDone = nullptr);
