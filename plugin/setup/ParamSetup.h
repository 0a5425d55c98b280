// Sets up the framework parameters from ParamSpecTable.
#pragma once

#include "IPlugEditorDelegate.h"
#include "IPlugParameter.h"
#include "ParamTable.h"

// One parameter from its row: range, shape, label, flags, group and value texts.
void SetupParam(iplug::IParam& param, ParamIndex paramIdx, const ParamSpec& spec);

// Every parameter of the delegate from its row, and the display functions of Freq and Attack.
// Throws std::out_of_range when the delegate holds fewer than kParamCount parameters.
void SetupParams(iplug::IEditorDelegate& delegate);
