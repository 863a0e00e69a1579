#include "MisfitPlugins.h"
