#pragma once

// The pictures compiled into the program (template icons, the shared empty picture). The core is
// a static library, whose resource table the linker would drop unless something asks for it:
// readers of ":/images/..." call this first. Safe from any thread; later calls do nothing.
void initImageResources();
