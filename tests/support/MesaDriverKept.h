#pragma once

// The tests keep Mesa's driver loaded under AddressSanitizer as the program does.
#include "app/MesaDriverKept.h"
