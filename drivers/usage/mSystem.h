// Usage's processor-load source: one performance counter (by default the
// processor time of the first processor) whose object name names channel 0,
// and the counter browser behind the settings command.
#pragma once

#include "PerfCounter.h"

#include <QString>

struct ProcessorLoadSource {
    PerfCounter Counter;
    QString CounterPath;
};

// Opens the default counter; false leaves the source closed (channel 0 then
// reads 0). objectName receives the counter's object name.
bool OpenProcessorLoadSource(ProcessorLoadSource& source, QString* objectName);
void CloseProcessorLoadSource(ProcessorLoadSource& source);
// The counter's value in percent; 0 when the source is closed.
double ReadProcessorLoadSource(ProcessorLoadSource& source);
// Lets the user choose another counter; true when the source switched to it.
bool BrowseCounter(ProcessorLoadSource& source, const QString& caption, QString* objectName);
