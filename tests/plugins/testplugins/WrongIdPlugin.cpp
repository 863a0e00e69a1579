#define MISFIT_WRONG_ID
#include "MisfitPlugins.h"
