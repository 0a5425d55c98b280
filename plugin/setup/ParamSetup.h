// Sets up a framework parameter from its row of ParamSpecTable.
#pragma once

#include "IPlugParameter.h"
#include "ParamTable.h"

void SetupParam(iplug::IParam& param, int paramIdx, const ParamSpec& spec);
