/*
 * Writes parameter values as short texts: a frequency of 1600 gives "2 kHz", an attack of 6 gives
 * "10".
 */
#include "ParamDisplay.h"

void FormatFrequency(double value, WDL_String& text)
{
    if (1000.0 > value)
        text.SetFormatted(7, "%.0f Hz", value);
    else
        text.SetFormatted(7, "%.0f kHz", value * 0.001);
}

void FormatAttack(double value, WDL_String& text)
{
    text.SetFormatted(3, "%.0f", value + 4.0);
}
