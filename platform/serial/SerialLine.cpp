/*
 * Out-of-line virtual destructor for the abstract serial connection interface.
 */
#include "SerialLine.h"

SerialLine::~SerialLine() = default;
