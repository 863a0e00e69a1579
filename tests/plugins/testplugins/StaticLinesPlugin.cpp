#include "StaticLinesPlugin.h"
