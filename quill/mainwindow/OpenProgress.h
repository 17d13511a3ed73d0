// The wait of Open and Append: the file is read and its caches made on worker
// threads while the window stays drawn; a progress bar with Cancel shows once
// the wait passes a moment. Cancel keeps the open document as it was.
#pragma once

#include <QString>

#include <functional>

class QProgressDialog;
class QWidget;

// What the file is read for: the progress bar says so.
enum class LoadPurpose { Open, Append };

// True with LoadDocument holding the document read and its caches; false
// after the reader's message, or without one after Cancel (LoadDocument
// then is empty).
bool LoadDocumentWithProgress(const QString& FileName, QWidget* parent, LoadPurpose purpose = LoadPurpose::Open);

// The wait before the progress bar shows, in milliseconds (500 by default).
void SetOpenProgressDelay(int milliseconds);
// Called with the progress dialog as soon as it is made (tests press Cancel there).
void SetOpenProgressHook(std::function<void(QProgressDialog&)> hook);
// Called on the worker thread before it reads (tests hold the read there).
void SetOpenWorkerHook(std::function<void()> hook);
