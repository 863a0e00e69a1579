#pragma once

#include "model/vEnvironment.h"

// The program's one environment, under the short name the tools and commands call it by.
inline vEnvironment *hub()
{
    return vEnvironment::instance();
}
