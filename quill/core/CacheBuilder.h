// The caches and min/max summaries of every block of a document just read,
// made on worker threads (one per core) before the document is shown. The
// workers touch only that document, which nothing else uses meanwhile.
#pragma once

#include "Document.h"

#include <atomic>
#include <cstdint>

// Fills document.Caches for every block (as ReloadBlockCaches does) and
// returns true; false, with Caches emptied, once cancel is set. pagesDone,
// when given, counts the pages summarised; PagesToSummarise is its end.
bool BuildDocumentCaches(DocumentRec& document, const std::atomic<bool>* cancel = nullptr,
                         std::atomic<std::int64_t>* pagesDone = nullptr);
std::int64_t PagesToSummarise(const DocumentRec& document);
