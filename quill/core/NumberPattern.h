// Numbers as the main window's scales write them: a pattern of at least one
// integer digit and minDecimals..maxDecimals decimals ("#0", "#0.0", "#0.0##"),
// with the user's decimal separator.
#pragma once

#include <QString>

QString PatternNumber(double value, int minDecimals, int maxDecimals);
