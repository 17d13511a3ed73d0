// Action files (".qma"): a list of calculator formulas on disk. The reader
// checks every record the way a typed formula is checked and changes nothing
// it was given unless the whole file is good.
#pragma once

#include "ChannelFormula.h"

#include <QString>

#include <vector>

class CalcCatalogue;
class QIODevice;

// Reads a whole action file from the device into `actions`. False, with the
// message the user sees under "Load Action", when the file is refused;
// `actions` is then unchanged.
bool ReadActionFile(QIODevice& device, const CalcCatalogue& catalogue, std::vector<ChannelFormula>& actions,
                    QString& message);
// The same from a file; a file that cannot be opened gives the system's text.
bool LoadActionFile(const QString& path, const CalcCatalogue& catalogue, std::vector<ChannelFormula>& actions,
                    QString& message);

// Writes the actions through a temporary file renamed over the target, so a
// failed save keeps the old file. False with the system's text on failure.
bool SaveActionFile(const QString& path, const std::vector<ChannelFormula>& actions, QString& message);
