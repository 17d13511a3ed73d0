// Diagnostics of the channel calculator (refused files, refused blocks).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCalc)
