// Display functions of the Freq and Attack parameters.
#pragma once

#include "WDL_String.h"

// Whole hertz below 1000 ("999 Hz"), whole kilohertz from 1000 on ("2 kHz"); at most 7 characters.
void FormatFrequency(double value, WDL_String& text);
// The value plus 4, as a whole number; at most 3 characters.
void FormatAttack(double value, WDL_String& text);
