/*
 * Defines the interface's out-of-line virtual destructor.
 */
#include "InstrumentSimulator.h"

InstrumentSimulator::~InstrumentSimulator() = default;
