#pragma once

// The pictures of the main window's forms (tool buttons, welcome picture, menu marks). The core
// is a static library, whose resource table the linker would drop unless something asks for it:
// every form that names ":/soda/..." or ":/images/resources/..." calls this before building
// itself. GUI thread; later calls do nothing.
void initFormResources();
