/*
 * Defines the calculator's logging category, quill.calc, which CalcLog.h declares.
 */
#include "CalcLog.h"

Q_LOGGING_CATEGORY(lcCalc, "quill.calc")
